// SPDX-License-Identifier: MIT
#include "core/library/exporter.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "core/platform/app_paths.h"
#include "scoped_env.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

// Started through CTest or by hand, the tests write only into a home of their own: never into
// the user's Music, Downloads, Trash or settings.
const testsupport::ScopedHome kHome;

using namespace cliptest;

// Fills in the record only and writes no file. A test that needs readable audio must write a clip
// to r.url() itself, and the failure tests rely on that difference.
Recording titled(const QString& title, const QString& fileName = QStringLiteral("clip.wav")) {
    Recording r;
    r.kind = Recording::Kind::audio;
    r.title = title;
    r.fileName = fileName;
    r.sampleRate = 48'000;
    return r;
}

TEST(ExporterName, Table) {
    struct Row {
        const char* name;
        QString title;
        QString expected;
    };
    const Row rows[] = {
        {"slash_becomes_hyphen",                     QStringLiteral("AM/FM test"),            QStringLiteral("AM-FM test.m4a")},
        {"two_slashes",                              QStringLiteral("a/b/c"),                 QStringLiteral("a-b-c.m4a")     },
        {"title_ending_in_m4a_gets_a_second_suffix", QStringLiteral("voice.m4a"),
         QStringLiteral("voice.m4a.m4a")                                                                                      },
        {"leading_dot_is_not_hidden",                QStringLiteral(".m4a"),                  QStringLiteral("_m4a.m4a")      },
        {"empty_title_takes_the_clip_name",          QString(),
         QStringLiteral("2025-03-01 18.04.05 Airband.m4a")                                                                    },
        {"control_characters",                       QStringLiteral("Tower\n118.1\tMHz\x01"),
         QStringLiteral("Tower_118.1_MHz_.m4a")                                                                               },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row has the same clip name, so only the empty title shows it being used: its .wav
        // is dropped and .m4a put in its place.
        EXPECT_EQ(Exporter::fileName(
                      titled(row.title, QStringLiteral("2025-03-01 18.04.05 Airband.wav"))),
                  row.expected);
    }
    // 300 characters: cut to fit a file name with the temporary suffix, never mid-character.
    const QString longTitle = QString(300, QChar(0x00E9));
    // U+00E9 takes two bytes in UTF-8, so the title is 600 bytes long. With four bytes for ".m4a",
    // a limit of 200 leaves at most 196 bytes, or 98 characters.
    const QString name = Exporter::fileName(titled(longTitle));
    EXPECT_LE(name.toUtf8().size(), 200);
    EXPECT_TRUE(name.endsWith(QStringLiteral(".m4a")));
    // Once the suffix is off, the rest must be whole U+00E9 characters. A cut between the two
    // bytes of one would leave something else at the end and break the match.
    EXPECT_TRUE(name.chopped(4).toUtf8() == QString(name.size() - 4, QChar(0x00E9)).toUtf8());
}

struct Probe {
    QString codec;
    int rate = 0;
    int channels = 0;
    double seconds = 0;
};

// Reads an exported file back through libavformat, independently of the exporter. It gives nullopt
// when the file can't be opened, its stream info can't be read, or it holds any number of streams
// but one.
std::optional<Probe> probe(const QString& path) {
    AVFormatContext* format = nullptr;
    // A failed open leaves no context behind, so this early return has nothing to close.
    if (avformat_open_input(&format, QFile::encodeName(path).constData(), nullptr, nullptr) < 0) {
        return std::nullopt;
    }
    std::optional<Probe> out;
    if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams == 1) {
        const AVStream* stream = format->streams[0];
        Probe p;
        p.codec = QString::fromLatin1(avcodec_get_name(stream->codecpar->codec_id));
        p.rate = stream->codecpar->sample_rate;
        p.channels = stream->codecpar->ch_layout.nb_channels;
        // The container's duration counts in units of 1/AV_TIME_BASE second: 10,000,000 /
        // 1,000,000 gives 10.0. The cast comes before the division to keep the fraction.
        p.seconds = static_cast<double>(format->duration) / AV_TIME_BASE;
        out = p;
    }
    // Reached whether or not the stream was usable. The stream belongs to the context, so its
    // values are copied into the Probe before this.
    avformat_close_input(&format);
    return out;
}

// Hidden files are listed too, so a temporary file whose name starts with a dot is still found. A
// missing folder also gives an empty list.
QStringList partFiles(const QString& folder) {
    return QDir(folder).entryList({QStringLiteral("*.part")}, QDir::Files | QDir::Hidden);
}

class ExporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        // Only the path is put together here. The tests that expect exactly one file in this
        // folder depend on successful exports into it sharing one title, and so one file name.
        m_folder = AppPaths::downloads() + QStringLiteral("/exports");  // not there yet
    }

    Recording tenSecondClip() {
        Recording r = titled(QStringLiteral("AM/FM test"), QStringLiteral("ten.wav"));
        // 480,000 samples at the record's 48,000 per second make the ten seconds.
        writeClip(r.url(), tone(480'000, 440.0, 0.4));
        return r;
    }

    QString m_folder;
};

TEST_F(ExporterTest, TenSecondClipBecomesAac48kMono) {
    const Recording r = tenSecondClip();
    std::vector<double> progress;
    const auto result = Exporter::exportM4A(r, m_folder, [&](double f) { progress.push_back(f); });
    ASSERT_TRUE(result.ok()) << result.error.toStdString();
    EXPECT_EQ(result.path, m_folder + QStringLiteral("/AM-FM test.m4a"));
    const auto p = probe(result.path);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->codec, QStringLiteral("aac"));
    EXPECT_EQ(p->rate, 48'000);
    EXPECT_EQ(p->channels, 1);
    // The tolerance is 1,200 samples at 48 kHz, enough for one 1,024-sample AAC frame (about 21
    // ms) of padding.
    EXPECT_NEAR(p->seconds, 10.0, 0.025);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back(), 1.0);
    // Equal neighbours pass; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_TRUE(partFiles(m_folder).isEmpty());

    // Again: the earlier export is replaced, one file stays.
    ASSERT_TRUE(Exporter::exportM4A(r, m_folder).ok());
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

TEST_F(ExporterTest, FailureOrCancelLeavesAnExistingFileUntouched) {
    QDir().mkpath(m_folder);
    const QString existing = m_folder + QStringLiteral("/AM-FM test.m4a");
    const QByteArray earlier("an earlier export the user kept");
    writeFile(existing, earlier);

    // The clip is gone.
    const Recording missing = titled(QStringLiteral("AM/FM test"), QStringLiteral("gone.wav"));
    // All three attempts in this test use the same title, so each one aims at the existing file.
    // With another title the comparison at the end would prove nothing.
    const auto failed = Exporter::exportM4A(missing, m_folder);
    EXPECT_FALSE(failed.ok());
    EXPECT_TRUE(failed.error.startsWith(QStringLiteral("The recording can't be read")))
        << failed.error.toStdString();

    // Raw I/Q data is no audio.
    Recording band = titled(QStringLiteral("AM/FM test"), QStringLiteral("band.sigmf-data"));
    // The file exists and the record's kind is still audio, so neither a missing file nor the kind
    // can explain the refusal.
    writeFile(band.url(), QByteArray(4096, '\x11'));
    EXPECT_FALSE(Exporter::exportM4A(band, m_folder).ok());

    // Cancelled half-way.
    const Recording r = tenSecondClip();
    std::atomic<bool> cancel{false};
    const auto cancelled = Exporter::exportM4A(
        r, m_folder, [&](double f) { cancel.store(f > 0.3); }, &cancel);
    EXPECT_TRUE(cancelled.cancelled);

    EXPECT_EQ(readFile(existing), earlier);
    EXPECT_TRUE(partFiles(m_folder).isEmpty());
    EXPECT_EQ(QDir(m_folder).entryList(QDir::Files | QDir::Hidden).size(), 1);
}

// A clip without a sample (a 44-byte WAV) would give an M4A without sound: it is refused in
// words, and nothing is written.
TEST_F(ExporterTest, EmptyClipIsRefusedAndWritesNothing) {
    Recording empty = titled(QStringLiteral("Empty clip"), QStringLiteral("empty.wav"));
    writeClip(empty.url(), {});
    // A subfolder that no other test uses, so its absence afterwards shows that the refusal came
    // before any folder was made.
    const QString folder = m_folder + QStringLiteral("/empty");
    const auto result = Exporter::exportM4A(empty, folder);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.error, QStringLiteral("The recording is empty: it holds no sound to export."));
    EXPECT_TRUE(result.path.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(folder));

    Exporter exporter;
    QStringList failed;
    // Without a context object the lambda runs in the thread that emits the signal, so the list is
    // read only after isRunning() has turned false.
    QObject::connect(&exporter, &Exporter::failed, [&](const QString& m) { failed << m; });
    // start() accepts the empty clip; the refusal arrives later through failed, with the same text
    // as the direct call.
    ASSERT_TRUE(exporter.start(empty, folder));
    ASSERT_TRUE(waitUntil([&] { return !exporter.isRunning(); }));
    EXPECT_EQ(failed, QStringList{result.error});
    EXPECT_FALSE(QFileInfo::exists(folder));
}

TEST_F(ExporterTest, WorkerReportsProgressAndTheFile) {
    const Recording r = tenSecondClip();
    Exporter exporter;
    QStringList finished;
    QStringList failed;
    int progress = 0;
    QObject::connect(&exporter, &Exporter::finished, [&](const QString& p) { finished << p; });
    QObject::connect(&exporter, &Exporter::failed, [&](const QString& m) { failed << m; });
    QObject::connect(&exporter, &Exporter::progressChanged, [&] { ++progress; });
    ASSERT_TRUE(exporter.start(r, m_folder));
    // Must follow the first start() at once, while that export is still running. The counts
    // checked below also show that the refused call emitted neither finished nor failed.
    EXPECT_FALSE(exporter.start(r, m_folder)) << "one export at a time";
    ASSERT_TRUE(waitUntil([&] { return !exporter.isRunning(); }));
    ASSERT_EQ(finished, QStringList{m_folder + QStringLiteral("/AM-FM test.m4a")});
    EXPECT_GT(progress, 2);
    EXPECT_EQ(exporter.progress(), 1.0);

    // A failure arrives as readable text.
    ASSERT_TRUE(exporter.start(titled(QStringLiteral("x"), QStringLiteral("none.wav")), m_folder));
    ASSERT_TRUE(waitUntil([&] { return !exporter.isRunning(); }));
    ASSERT_EQ(failed.size(), 1);
    EXPECT_FALSE(failed[0].isEmpty());
}

TEST_F(ExporterTest, DownloadsFolderIsMadeWhenMissing) {
    const Recording r = tenSecondClip();
    // The clip is written first and the folder removed afterwards, so the export must recreate its
    // destination. start() gets no folder here and falls back to the downloads path.
    QDir(AppPaths::downloads()).removeRecursively();
    Exporter exporter;
    int finished = 0;
    QObject::connect(&exporter, &Exporter::finished, [&] { ++finished; });
    ASSERT_TRUE(exporter.start(r));
    ASSERT_TRUE(waitUntil([&] { return !exporter.isRunning(); }));
    ASSERT_EQ(finished, 1);
    EXPECT_TRUE(QFileInfo::exists(AppPaths::downloads() + QStringLiteral("/AM-FM test.m4a")));
}

}  // namespace

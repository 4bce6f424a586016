// SPDX-License-Identifier: MIT
// Transcription end to end with the real recogniser: five public-domain LibriVox readings from
// Debian's pocketsphinx-testdata package (16 kHz), raised to 48 kHz and written as the engine
// writes clips, then cleaned up and recognised by PocketSphinx with the en-us model.
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "core/library/clip_reader.h"
#include "core/library/library.h"
#include "core/library/pocketsphinx_recognizer.h"
#include "core/library/transcriber.h"
#include "core/platform/app_paths.h"
#include "core/signal/filter_design.h"
#include "scoped_env.h"

namespace {

// Started through CTest or by hand, the tests write only into a home of their own: never into
// the user's Music, Downloads, Trash or settings.
const testsupport::ScopedHome kHome;

using namespace cliptest;

const QString kLibrivox = QStringLiteral("/usr/share/pocketsphinx/test/data/librivox");

// 16 kHz to 48 kHz: zeros between the samples, then a low-pass at 7 kHz with a gain of 3.
std::vector<float> upsample(const std::vector<float>& in) {
    const auto taps = FilterDesign::lowpass(127, 7'000.0, 48'000.0);
    std::vector<float> stuffed(in.size() * 3, 0.0f);
    for (size_t i = 0; i < in.size(); ++i) {
        stuffed[3 * i] = 3.0f * in[i];
    }
    std::vector<float> out(stuffed.size(), 0.0f);
    const size_t delay = taps.size() / 2;
    for (size_t n = 0; n < out.size(); ++n) {
        float acc = 0.0f;
        for (size_t k = 0; k < taps.size(); ++k) {
            const size_t at = n + delay;
            if (at >= k && at - k < stuffed.size()) {
                acc += taps[k] * stuffed[at - k];
            }
        }
        out[n] = acc;
    }
    return out;
}

QStringList words(const QString& text) {
    return text.toLower().split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
}

int editDistance(const QStringList& a, const QStringList& b) {
    std::vector<int> d(static_cast<size_t>(b.size()) + 1);
    for (size_t j = 0; j < d.size(); ++j) {
        d[j] = static_cast<int>(j);
    }
    for (qsizetype i = 1; i <= a.size(); ++i) {
        int diagonal = d[0];
        d[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int up = d[static_cast<size_t>(j)];
            d[static_cast<size_t>(j)] = std::min({up + 1, d[static_cast<size_t>(j) - 1] + 1,
                                                  diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return d.back();
}

class SpeechTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        if (!QFileInfo::exists(kLibrivox + QStringLiteral("/transcription"))
            || !QFileInfo::exists(
                QString::fromLatin1(PocketSphinxRecognizer::kDefaultModelFolder))) {
            GTEST_SKIP() << "pocketsphinx-testdata or pocketsphinx-en-us is not installed";
        }
        m_library =
            std::make_unique<Library>(QString::fromStdString(m_dir.file("library.json")), false);
    }

    Recording addClip(const QString& name, const std::vector<float>& samples48k) {
        writeClip(AppPaths::recordings() + QLatin1Char('/') + name, samples48k);
        Recording r;
        r.kind = Recording::Kind::audio;
        r.fileName = name;
        r.duration = static_cast<double>(samples48k.size()) / 48'000.0;
        r.sampleRate = 48'000;
        m_library->add(r);
        return r;
    }

    const Recording& entry(const QUuid& id) const {
        return *std::find_if(m_library->items().begin(), m_library->items().end(),
                             [&](const Recording& r) { return r.id == id; });
    }

    testsupport::TempDir m_dir;
    std::unique_ptr<Library> m_library;
};

TEST_F(SpeechTest, LibrivoxReadingsThroughCleanUpAndRecogniser) {
    // "<s> words </s> (utterance-id)" per line.
    const QStringList lines =
        QString::fromUtf8(readFile(kLibrivox + QStringLiteral("/transcription")))
            .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5);
    Transcriber transcriber;
    transcriber.setLibrary(m_library.get());
    std::vector<std::pair<QUuid, QStringList>> expected;
    for (const QString& line : lines) {
        const auto open = line.lastIndexOf(QLatin1Char('('));
        const QString id = line.mid(open + 1).chopped(1).trimmed();
        QString text = line.left(open);
        text.remove(QStringLiteral("<s>")).remove(QStringLiteral("</s>"));
        auto reader = ClipReader::open(kLibrivox + QLatin1Char('/') + id + QStringLiteral(".wav"));
        ASSERT_NE(reader, nullptr) << id.toStdString();
        std::vector<float> samples(reader->frames());
        ASSERT_EQ(reader->read(0, samples.size(), samples.data()), samples.size());
        const Recording r = addClip(id + QStringLiteral(".wav"), upsample(samples));
        transcriber.enqueue(r);
        expected.emplace_back(r.id, words(text));
    }
    ASSERT_TRUE(waitUntil([&] { return transcriber.busy().isEmpty(); }, 240.0));

    int errors = 0;
    int total = 0;
    for (const auto& [id, reference] : expected) {
        const Recording& r = entry(id);
        ASSERT_EQ(r.transcriptState, Recording::TranscriptState::done) << r.fileName.toStdString();
        const QStringList heard = words(r.transcript.value_or(QString()));
        errors += editDistance(reference, heard);
        total += static_cast<int>(reference.size());
        std::printf("  heard: %s\n", qPrintable(heard.join(QLatin1Char(' '))));
    }
    ASSERT_EQ(total, 71);
    const double wer = static_cast<double>(errors) / total;
    std::printf("word error rate: %d / %d = %.1f %%\n", errors, total, 100.0 * wer);
    EXPECT_LE(wer, 0.5);
}

TEST_F(SpeechTest, NoiseOnlyIsNoSpeech) {
    Transcriber transcriber;
    transcriber.setLibrary(m_library.get());
    const Recording r = addClip(QStringLiteral("hiss.wav"), noise(48'000 * 3, 0.05));
    transcriber.enqueue(r);
    ASSERT_TRUE(waitUntil([&] { return transcriber.busy().isEmpty(); }, 120.0));
    EXPECT_EQ(entry(r.id).transcriptState, Recording::TranscriptState::noSpeech);
    EXPECT_EQ(entry(r.id).transcript, std::nullopt);
}

TEST_F(SpeechTest, EmptyModelFolderIsUnavailable) {
    const QString empty = QString::fromStdString(m_dir.file("no-model"));
    QDir().mkpath(empty);
    testsupport::ScopedEnv model("SONDRELIX_SPEECH_MODEL", empty.toStdString());
    Transcriber transcriber;
    transcriber.setLibrary(m_library.get());
    const Recording r = addClip(QStringLiteral("voice.wav"), tone(48'000, 300.0));
    transcriber.enqueue(r);
    ASSERT_TRUE(waitUntil([&] { return transcriber.busy().isEmpty(); }, 60.0));
    EXPECT_EQ(transcriber.availability(), Transcriber::Availability::unsupported);
    EXPECT_EQ(entry(r.id).transcriptState, Recording::TranscriptState::unavailable);
}

}  // namespace

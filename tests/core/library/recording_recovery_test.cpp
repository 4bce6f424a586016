// SPDX-License-Identifier: MIT
#include "core/library/recording_recovery.h"

#include <functional>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "core/library/file_syncer.h"
#include "core/library/sigmf_writer.h"
#include "core/library/wav_writer.h"
#include "iq_test_files.h"
#include "scoped_env.h"

namespace {

using namespace cliptest;

// A clip as the writer leaves it when killed: the header tells `told` samples, the file holds
// `held` of them and `extra` bytes more (half a sample cut by the kill).
QByteArray clipBytes(std::uint32_t told, std::uint32_t held, int extra = 0) {
    // The header is built from `told` alone, so it can disagree with the bytes that follow, just
    // as after a kill between two header updates.
    const auto header = WAVWriter::header(told, 48'000);
    QByteArray bytes(reinterpret_cast<const char*>(header.data()), 44);
    // Samples are 16-bit mono, 2 bytes each: held = 60,000 and extra = 1 give 120,001 bytes after
    // the 44 of the header. The cast comes before the multiplication so that the size is not
    // worked out in 32 bits.
    bytes += QByteArray(static_cast<qsizetype>(held) * 2 + extra, '\x11');
    return bytes;
}

// Each test gets a new fixture and with it a folder of its own, so a scan finds nothing but what
// that test wrote.
class RecordingRecoveryTest : public ::testing::Test {
protected:
    QString folder() const { return QString::fromStdString(m_dir.path()); }
    QString at(const QString& name) const { return folder() + QLatin1Char('/') + name; }
    // The last argument is the cutoff: files changed after it belong to the current run and are
    // left alone. Five seconds ahead of now makes the files a test has just written count as
    // leftovers. `listed` holds full paths, as at() builds them, not bare file names.
    RecordingRecovery::Outcome scan(const QSet<QString>& listed = {}) const {
        return RecordingRecovery::scan(folder(), listed, QDateTime::currentDateTime().addSecs(5));
    }
    // The pointer leads into `outcome.recovered`, so it is valid as long as that outcome lives and
    // its vector is unchanged. A file that was not recovered gives null, which callers check
    // before they read a field.
    const Recording* find(const RecordingRecovery::Outcome& outcome, const QString& name) const {
        for (const Recording& r : outcome.recovered) {
            if (r.fileName == name) {
                return &r;
            }
        }
        return nullptr;
    }

    testsupport::TempDir m_dir;
};

}  // namespace

// Checks parseName on names alone; no file is needed. A name is the recorders' own when it has a
// real date and time, a title and a known ending in lower case.
TEST(RecordingRecoveryNames, TheRecordersFormOnly) {
    struct Row {
        const char* name;
        bool own;
        Recording::Kind kind;
        const char* title;
        bool transmission;
    };
    // "#12" marks a transmission and "(3)" a name that was already taken; both are dropped from
    // the title. The refused names each break one part of the form: a "#2" on a band recording, 30
    // February, the time after the title instead of before it, ".WAV" in capitals, no title after
    // the time, no time at all.
    const Row rows[] = {
        {"2025-03-01 18.04.05 Broadcast FM 104.9 MHz.wav",         true,  Recording::Kind::audio,
         "Broadcast FM 104.9 MHz",                                                                    false},
        {"2025-03-01 18.04.05 Airband 118.700 MHz #12.wav",        true,  Recording::Kind::audio,
         "Airband 118.700 MHz",                                                                       true },
        {"2025-03-01 18.04.05 Airband 118.700 MHz #2 (3).wav",     true,  Recording::Kind::audio,
         "Airband 118.700 MHz",                                                                       true },
        {"2025-03-01 18.04.05 Band 98.3 MHz (2).sigmf-data",       true,  Recording::Kind::band,
         "Band 98.3 MHz",                                                                             false},
        {"2025-03-01 18.04.05 Band 98.3 MHz #2.sigmf-data",        false, Recording::Kind::band,  "",
         false                                                                                             },
        {"2025-02-30 18.04.05 Broadcast FM 104.9 MHz.wav",         false, Recording::Kind::audio, "",
         false                                                                                             },
        {"Station 104.9000 MHz 2025-03-01 18.04.05 IQ.sigmf-data", false, Recording::Kind::band,  "",
         false                                                                                             },
        {"2025-03-01 18.04.05 Broadcast FM 104.9 MHz.WAV",         false, Recording::Kind::audio, "",
         false                                                                                             },
        {"2025-03-01 18.04.05 .wav",                               false, Recording::Kind::audio, "", false},
        {"clip.wav",                                               false, Recording::Kind::audio, "", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto own = RecordingRecovery::parseName(QString::fromUtf8(row.name));
        ASSERT_EQ(own.has_value(), row.own);
        // For a refused name the remaining columns are fillers and there is no value to read.
        if (!own) {
            continue;
        }
        EXPECT_EQ(own->kind, row.kind);
        EXPECT_EQ(own->title, QString::fromUtf8(row.title));
        EXPECT_EQ(own->transmission, row.transmission);
        // Every accepted row carries the same date and time, so one fixed value serves them all.
        EXPECT_EQ(own->started, QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5)));
    }
}

// The frequency counts when it closes the title, has a decimal point and stands at the start or
// after a space.
TEST(RecordingRecoveryNames, FrequencyAtTheEndOfTheTitle) {
    struct Row {
        const char* title;
        double hz;  // 0: none
        // Digits after the point as written, trailing zeros included: "118.700" has 3, although
        // 118.7 is the same frequency.
        int decimals;
    };
    // In "NEWS 99 99.2 MHz" the last number wins and the 99 before it stays part of the name. The
    // three rows without a result each miss one condition: "(copy)" follows the frequency, "104"
    // has no decimals, and the X touches the number.
    const Row rows[] = {
        {"NEWS 99 99.2 MHz",            99'200'000,  1},
        {"Airband 118.700 MHz",         118'700'000, 3},
        {"Manual 0.531 MHz",            531'000,     3},
        {"104.9 MHz",                   104'900'000, 1},
        {"Band around 98.3 MHz (copy)", 0,           0},
        {"Radio 1 104 MHz",             0,           0},
        {"Radio 1X104.9 MHz",           0,           0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const auto frequency = RecordingRecovery::frequencyInTitle(QString::fromUtf8(row.title));
        ASSERT_EQ(frequency.has_value(), row.hz != 0);
        if (frequency) {
            // Compared exactly, not within a tolerance: the conversion from MHz has to land on the
            // whole hertz, so that 0.531 MHz is 531,000 and not a fraction beside it.
            EXPECT_EQ(frequency->hz, row.hz);
            EXPECT_EQ(frequency->decimals, row.decimals);
        }
    }
}

// What a crash leaves is found with the length actually on disk; everything else in the folder
// is left exactly as it was.
TEST_F(RecordingRecoveryTest, ClaimsOnlyTheRecordersLeftovers) {
    const QString killed = QStringLiteral("2025-03-01 18.04.05 Broadcast FM 104.9 MHz.wav");
    const QString clip = QStringLiteral("2025-03-01 18.10.00 Airband 118.700 MHz #3.wav");
    const QString listed = QStringLiteral("2025-03-01 17.00.00 Airband 118.700 MHz #1.wav");
    const QString emptyClip = QStringLiteral("2025-03-01 18.20.00 Marine 156.800 MHz #1.wav");
    const QString band = QStringLiteral("2025-03-01 18.30.00 Band 98.3 MHz.sigmf-data");
    const QString emptyBand = QStringLiteral("2025-03-01 18.40.00 Band 98.3 MHz.sigmf-data");
    // 72,000 samples at 48 kHz are 1.5 s, while the header still tells 0. A scan that trusted the
    // header would take this clip for an empty one.
    writeFile(at(killed), clipBytes(0, 72'000));  // killed before its first header update
    // The header was updated at 24,000 samples and the file grew to 60,000 and one odd byte, so
    // neither the header nor the bare file size gives a usable length.
    writeFile(at(clip), clipBytes(24'000, 60'000, 1));
    // Its header is as wrong as that of the killed clip. If the scan touched a file that is
    // already listed, the repaired header would show in the comparison at the end.
    writeFile(at(listed), clipBytes(0, 48'000));
    writeFile(at(emptyClip), clipBytes(0, 0));
    // 40,000 bytes at 4 bytes for each 16-bit I/Q pair are 10,000 pairs, which is 1 s at the 10
    // kS/s of the metadata.
    writeFile(at(band), QByteArray(40'000, '\x22'));
    // The start time has 250 ms that the file name cannot hold, which tells later whether the
    // entry took its time from the metadata or from the name.
    SigMF::writeMeta(at(band), 10'000.0, 98'300'000.0,
                     QDateTime(QDate(2025, 3, 1), QTime(18, 30, 0, 250)));
    // It has no metadata beside it either: the recorders' name and a size of 0 are enough for the
    // scan to remove it.
    writeFile(at(emptyBand), QByteArray());

    // Cannot be described: each stays as it is.
    struct Untouched {
        QString name;
        QByteArray bytes;
    };
    // The first has pairs but no metadata, so its sample rate is unknown. The second has 30 bytes,
    // fewer than the 44 of a clip's header. The third is empty, but its name is not the recorders'
    // form, so it must not be removed like the empty band recording above.
    const Untouched untouched[] = {
        {QStringLiteral("2025-03-01 19.00.02 Band 99.0 MHz.sigmf-data"), QByteArray(400, 'x')},
        {QStringLiteral("2025-03-01 19.00.03 Short 99.0 MHz.wav"),                                                              QByteArray(30,                     'x')},
        {QStringLiteral("Station 104.9000 MHz 2025-03-01 19.00.04 IQ.sigmf-data"),                                                          QByteArray()                                                   },
    };
    for (const Untouched& u : untouched) {
        writeFile(at(u.name), u.bytes);
    }
    // Nothing below the folder (a Trash, a sub-folder) and nothing a link points at.
    QDir(folder()).mkpath(QStringLiteral("Trash"));
    // Name and content would make this a leftover to recover; its place in a sub-folder is what
    // keeps it out.
    const QString below = QStringLiteral("Trash/2025-03-01 19.10.00 Broadcast FM 104.9 MHz.wav");
    writeFile(at(below), clipBytes(0, 48'000));
    const QString outside = QString::fromStdString(m_dir.file("Trash/outside.wav"));
    writeFile(outside, clipBytes(0, 48'000));
    // The link bears a name of the recorders' form and leads to a clip with samples, so following
    // it would both list it and rewrite the header of a file elsewhere.
    ASSERT_TRUE(QFile::link(outside, at(QStringLiteral("2025-03-01 19.20.00 Link 99.0 MHz.wav"))));

    // The one listed file is passed by its full path.
    const RecordingRecovery::Outcome outcome = scan({at(listed)});

    // Stops the test on a wrong count, because the lines below read entries 0 and 2 directly.
    ASSERT_EQ(outcome.recovered.size(), 3u);
    // The start times are 18:30:00 for the band, 18:10:00 for the airband clip and 18:04:05 for
    // the killed one.
    EXPECT_EQ(outcome.recovered[0].fileName, band) << "newest first";
    EXPECT_EQ(outcome.recovered[2].fileName, killed);

    const Recording* fm = find(outcome, killed);
    ASSERT_NE(fm, nullptr);
    EXPECT_EQ(fm->kind, Recording::Kind::audio);
    EXPECT_EQ(fm->trigger, Recording::Trigger::manual);
    EXPECT_EQ(fm->title, QStringLiteral("Broadcast FM 104.9 MHz"));
    // A clip's file holds a header and samples and no word about the station, so frequency, mode
    // and preset have to be worked out from its name.
    EXPECT_EQ(fm->frequency, 104'900'000);
    EXPECT_EQ(fm->mode, DemodMode::wfm);
    EXPECT_EQ(fm->presetID, QStringLiteral("fm"));
    EXPECT_DOUBLE_EQ(fm->duration, 1.5);
    // The size counts the header: 44 bytes and 72,000 samples of 2 bytes.
    EXPECT_EQ(fm->bytes, 44 + 144'000);
    EXPECT_EQ(fm->sampleRate, 48'000);
    EXPECT_EQ(fm->started, QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5)));
    EXPECT_EQ(fm->notes, QString::fromLatin1(RecordingRecovery::kNote));
    // Its header now tells what is there, for every program that opens it.
    EXPECT_EQ(readFile(at(killed)).left(44), clipBytes(72'000, 0));

    const Recording* air = find(outcome, clip);
    ASSERT_NE(air, nullptr);
    // The "#3" in the name makes the difference to the manual recording above; it does not show in
    // the title.
    EXPECT_EQ(air->trigger, Recording::Trigger::transmission);
    EXPECT_EQ(air->title, QStringLiteral("Airband 118.700 MHz"));
    EXPECT_EQ(air->mode, DemodMode::am);
    // 60,000 samples held, at 48 kHz. The 24,000 of the old header would have given 0.5 s.
    EXPECT_DOUBLE_EQ(air->duration, 1.25);
    // The file had 120,045 bytes and loses one. An odd length would leave the header unable to
    // describe the file in whole samples.
    EXPECT_EQ(QFileInfo(at(clip)).size(), 44 + 120'000) << "the half sample is cut off";
    EXPECT_EQ(readFile(at(clip)).left(44), clipBytes(60'000, 0));

    const Recording* wide = find(outcome, band);
    ASSERT_NE(wide, nullptr);
    EXPECT_EQ(wide->kind, Recording::Kind::band);
    // The title is worded differently from the "Band 98.3 MHz" of the file name. With another
    // program's metadata beside the same kind of name, the title stays that of the name, as a row
    // of the last test shows.
    EXPECT_EQ(wide->title, QStringLiteral("Band around 98.3 MHz"));
    EXPECT_EQ(wide->frequency, 98'300'000);
    EXPECT_EQ(wide->sampleRate, 10'000);
    EXPECT_DOUBLE_EQ(wide->duration, 1.0);
    EXPECT_EQ(wide->bytes, 40'000);
    EXPECT_EQ(wide->iqFormat, IQFormat::ci16);
    // The quarter second proves that the metadata goes before the file name, which would give
    // 18:30:00 sharp.
    EXPECT_EQ(wide->started, QDateTime(QDate(2025, 3, 1), QTime(18, 30, 0, 250)));

    // Leftovers that hold nothing are gone; everything else is as it was.
    EXPECT_EQ(QSet<QString>(outcome.removed.begin(), outcome.removed.end()),
              (QSet<QString>{emptyClip, emptyBand}));
    // Being reported as removed is not enough; the files have to be gone from the disk too.
    EXPECT_FALSE(QFileInfo::exists(at(emptyClip)));
    EXPECT_FALSE(QFileInfo::exists(at(emptyBand)));
    // The header still tells 0 samples: the scan repairs the clips it recovers and leaves a listed
    // one to the library.
    EXPECT_EQ(readFile(at(listed)), clipBytes(0, 48'000));
    for (const Untouched& u : untouched) {
        SCOPED_TRACE(u.name.toStdString());
        EXPECT_EQ(readFile(at(u.name)), u.bytes);
    }
    // This clip and the link's target also carry a header that tells 0, so even a repair without a
    // listing would be noticed.
    EXPECT_EQ(readFile(at(below)), clipBytes(0, 48'000));
    EXPECT_EQ(readFile(outside), clipBytes(0, 48'000));
}

// A recording under way (its writer holds the file) and anything changed since the library was
// opened belong to the run that is going on.
TEST_F(RecordingRecoveryTest, LeavesThisRunsRecordingsAlone) {
    const QString recording = QStringLiteral("2025-03-01 18.04.05 Broadcast FM 104.9 MHz.wav");
    // The writer stays open through the first two scans. That is what stands for a recording under
    // way.
    auto writer = WAVWriter::create(at(recording), 48'000);
    ASSERT_TRUE(writer);
    // 1.5 s of sound, so the clip would be worth recovering if the scan did not see that it is in
    // use.
    writer->write(std::vector<float>(72'000, 0.25f));
    const QString empty = QStringLiteral("2025-03-01 18.05.00 Band 98.3 MHz.sigmf-data");
    // Named like a band recording and empty: with a later cutoff this is a leftover to remove. A
    // recording that has just begun can look the same.
    writeFile(at(empty), QByteArray());

    // A cutoff a minute back puts both files after it, so they count as this run's. The scan may
    // neither list the one nor remove the other.
    const RecordingRecovery::Outcome earlier =
        RecordingRecovery::scan(folder(), {}, QDateTime::currentDateTime().addSecs(-60));
    EXPECT_TRUE(earlier.recovered.empty());
    EXPECT_TRUE(earlier.removed.isEmpty());
    // This has to be checked before the next scan, whose cutoff lies ahead and no longer protects
    // an empty file with such a name.
    EXPECT_TRUE(QFileInfo::exists(at(empty)));
    // Now the cutoff would let the clip through, so the open writer is the remaining reason to
    // skip it.
    EXPECT_TRUE(scan().recovered.empty()) << "still being written";

    // Closing ends the writer's hold. The same scan that found nothing before must now find the
    // clip, which shows that it was passed over for being in use and not for its content.
    writer->close();
    FileSyncer::shared().drain();  // the last flush holds the file open a moment longer
    const RecordingRecovery::Outcome after = scan();
    ASSERT_EQ(after.recovered.size(), 1u);
    EXPECT_DOUBLE_EQ(after.recovered[0].duration, 1.5);
}

// A file whose entry was lost (a damaged library file) is listed again whatever its name, from
// what the file itself says; a file it cannot describe stays unlisted and untouched.
TEST_F(RecordingRecoveryTest, ListsEveryFileItCanDescribeWhateverItsName) {
    using iqtest::auxiBody;
    using iqtest::chunk;
    using iqtest::fmtBody;
    using iqtest::riff;
    // 8,000 pairs of 4 bytes last 1 s at 8 kS/s, the duration the row with a centre expects. The
    // sound file further down reuses the same bytes as plain mono samples.
    const QByteArray twoSecondsOfPairs(8'000 * 4, '\x10');  // 8 kS/s, 16-bit I and Q
    SigMF::Description foreign;
    // A pair of two 32-bit floats takes 8 bytes, so the 16,000 bytes of the rows with this
    // metadata are 2,000 pairs, or 2 s at 1 kS/s.
    foreign.datatype = QStringLiteral("cf32_le");
    foreign.sampleRate = 1'000.0;
    foreign.centerHz = 145'500'000.0;
    foreign.started = QDateTime(QDate(2025, 3, 1), QTime(10, 0, 0));
    // Differs from every file name below, so a title taken from the metadata instead of the name
    // would be noticed.
    foreign.description = QStringLiteral("Satellite pass");
    QByteArray stereoClip = clipBytes(0, 48'000);
    // Byte 22 is the low byte of the channel count in a WAV header. The 96,000 bytes of samples
    // then read as 24,000 pairs, 0.5 s, where one channel would give 1 s.
    stereoClip[22] = 2;  // the clip writer's header, but two channels: 16-bit I/Q at 48 kS/s

    // A file that lies beside the recording and describes it. It must not become an entry itself.
    struct Companion {
        const char* name;
        QByteArray bytes;
    };
    // One file in the folder and the entry it should give. When `listed` is false the columns
    // after it are fillers and are not compared.
    struct Row {
        const char* name;
        const char* file;
        QByteArray bytes;
        std::vector<Companion> companions;
        bool listed;
        Recording::Kind kind;
        const char* title;
        double frequency;
        double sampleRate;
        double duration;
        // Empty for sound, which has no I/Q format.
        std::optional<IQFormat> format;
    };
    // Titles come from the file name, without the time where it has one. Frequencies come from the
    // metadata first: the band file named 98.3 MHz is listed at 145.5 MHz. Without any, the title
    // is read, and "Radio Ö" ends up with 0. The cu8 file has 2 bytes for each pair, so 3,000
    // bytes at 1 kS/s are 1.5 s. Not listed are raw samples without a rate, files without a single
    // pair or sample, and a 44.1 kHz sound file that is no clip of the recorders.
    const Row rows[] = {
        {"clip_title_without_frequency",
         "2025-03-01 19.00.01 Radio Ö.wav",               clipBytes(0,  48'000),
         {},
         true,                                                                                                Recording::Kind::audio,
         "Radio Ö",                                                                                                                                                           0.0,
         48'000,                                                                                                                                                                                                                                                         1.0,
         std::nullopt                                                                                                                                                                                                                                                                                                                                                     },
        {"clip_renamed",
         "clip 104.9 MHz.wav",                             clipBytes(0,  24'000),
         {},
         true,                                                                                                Recording::Kind::audio,
         "clip 104.9 MHz",                                                                                                                                                     104'900'000,
         48'000,                                                                                                                                                                                                                                                         0.5,
         std::nullopt                                                                                                                                                                                                                                                                                                                                                     },
        {"iq_wav_in_the_clip_form",
         "2025-03-01 19.00.00 Broadcast FM 104.9 MHz.wav", stereoClip,
         {},
         true,                                                                         Recording::Kind::band,
         "Broadcast FM 104.9 MHz",                                                                                                    104'900'000,
         48'000,                                                                                                                                                                                                    0.5,
         IQFormat::ci16                                                                                                                                                                                                                                                                                                                                                 },
        {"iq_wav_with_centre",
         "tower.wav",                         riff("RIFF", chunk("fmt ", fmtBody(1, 2,                 8'000,    16)) + chunk("auxi", auxiBody(118'100'000))
                          + chunk("data",                 twoSecondsOfPairs)),
         {},
         true, Recording::Kind::band,
         "tower", 118'100'000,
         8'000, 1.0,
         IQFormat::ci16},
        {"another_programs_sigmf",
         "pass.sigmf-data",                                            QByteArray(16'000,                                                     '\0'),
         {{"pass.sigmf-meta", SigMF::metaDocument(foreign)}},
         true,                                                           Recording::Kind::band,
         "pass",                                                                                      145'500'000,
         1'000,                                                                                                                                                                                                            2.0,
         IQFormat::cf32                                                                                                                                                                                                                                                                                                                                      },
        {"band_form_with_foreign_metadata",
         "2025-03-01 18.30.00 Band 98.3 MHz.sigmf-data",                                            QByteArray(16'000,                                                     '\0'),
         {{"2025-03-01 18.30.00 Band 98.3 MHz.sigmf-meta", SigMF::metaDocument(foreign)}},
         true,                                                  Recording::Kind::band,
         "Band 98.3 MHz",                                                         145'500'000,
         1'000,                                                                                                                                                                               2.0,
         IQFormat::cf32                                                                                                                                                                                                                                                                            },
        {"raw_with_description",
         "pager.cu8",                                            QByteArray(3'000,                                                     '\x7f'),
         {{"pager.json", R"({"sample_rate": 1000, "center_frequency": 153350000})"}},
         true,                                                             Recording::Kind::band,
         "pager",                                                                                             153'350'000,
         1'000,                                                                                                                                                                                    1.5,
         IQFormat::cu8                                                                                                                                                                                                                                                                                     },
        {"raw_without_description",
         "lost.cs16",                                            QByteArray(4'000,                                                     '\x01'),
         {},
         false,                                                           Recording::Kind::band,
         "",                                                                                             0,
         0,                                                                                                                                                                                                                                                             0,
         std::nullopt                                                                                                                                                                                                                                                                          },
        {"raw_without_pairs",
         "empty.cf32",                                                QByteArray(),
         {{"empty.json", R"({"sample_rate": 1000})"}},
         false,                                                               Recording::Kind::band,
         "",                                                                                                                0,
         0,                                                                                                                                                              0,
         std::nullopt                                                                                                                                                                                                                                                                     },
        {"sound_wav",
         "song.wav",                                             riff("RIFF",                                                   chunk("fmt ",                                                            fmtBody(1,                                                   1,                                                                                          44'100,                                                         16)) + chunk("data",                                  twoSecondsOfPairs)),
         {},
         false, Recording::Kind::audio,
         "", 0,
         0, 0,
         std::nullopt},
        {"clip_without_samples_of_any_name",
         "notes.wav",                                            clipBytes(0,                                  0),
         {},
         false,                                                                                                   Recording::Kind::audio,
         "",                                                                                                                                                         0,
         0,                                                                                                                                                                                                              0,
         std::nullopt                                                                                                                                                                                                                                                                                                                                                               },
    };
    for (const Row& row : rows) {
        // All rows go into one folder before the single scan, so their file names must differ, and
        // a row can also fail by disturbing another.
        writeFile(at(QString::fromUtf8(row.file)), row.bytes);
        for (const Companion& c : row.companions) {
            writeFile(at(QString::fromUtf8(c.name)), c.bytes);
        }
    }

    const RecordingRecovery::Outcome outcome = scan();

    std::size_t listed = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = QString::fromUtf8(row.file);
        const Recording* r = find(outcome, file);
        // A mismatch is noted without ending the test, so the other rows are still checked; the
        // null case is handled just below.
        EXPECT_EQ(r != nullptr, row.listed);
        EXPECT_TRUE(QFileInfo::exists(at(file))) << "a file of any other name is never removed";
        if (r == nullptr) {
            // Bytes are compared for unlisted files alone. A listed clip may differ from what was
            // written, because the scan corrects its header.
            EXPECT_EQ(readFile(at(file)), row.bytes);
            continue;
        }
        // Counts the rows that were found, not those that were expected, so a wrong row is
        // reported once and does not upset the total below as well.
        ++listed;
        EXPECT_EQ(r->kind, row.kind);
        EXPECT_EQ(r->title, QString::fromUtf8(row.title));
        EXPECT_EQ(r->frequency, row.frequency);
        EXPECT_EQ(r->sampleRate, row.sampleRate);
        EXPECT_DOUBLE_EQ(r->duration, row.duration);
        // Taken from the disk after the scan, so it holds for a WAV file with its header and for
        // raw samples without one.
        EXPECT_EQ(r->bytes, QFileInfo(at(file)).size());
        EXPECT_EQ(r->iqFormat, row.format);
        EXPECT_EQ(r->externalPath, std::nullopt) << "the recordings folder's own file";
        // The rows hold quite different samples and still share this value, so it is not a level
        // measured from them.
        EXPECT_EQ(r->peakDB, -120.0f);
        EXPECT_FALSE(r->notes.isEmpty());
    }
    // The loop looks each file up by name and would miss a second entry for it or one for a .json
    // or .sigmf-meta companion; the total catches both.
    EXPECT_EQ(outcome.recovered.size(), listed) << "nothing else, and nothing twice";
    // The pairs of an I/Q WAV start after its chunks: RIFF header, "fmt ", "auxi", "data".
    const Recording* tower = find(outcome, QStringLiteral("tower.wav"));
    ASSERT_NE(tower, nullptr);
    // 12 for the RIFF header, 24 for "fmt ", 44 for "auxi" and the 8-byte head of "data" make 88.
    // Reading from the 44 of a plain clip would take chunk bytes for samples.
    EXPECT_EQ(tower->dataOffset, 12u + (8 + 16) + (8 + 36) + 8);
    const Recording* named = find(outcome, QStringLiteral("2025-03-01 19.00.01 Radio Ö.wav"));
    ASSERT_NE(named, nullptr);
    // The file itself was written a moment ago, so its time on disk would give a start of today.
    EXPECT_EQ(named->started, QDateTime(QDate(2025, 3, 1), QTime(19, 0, 1))) << "from its name";
    // The scan saw two files that hold nothing, the empty .cf32 and the clip without samples.
    // Neither has the recorders' form of name, so both stay.
    EXPECT_TRUE(outcome.removed.isEmpty());

    // Listed, they are not listed again.
    QSet<QString> known;
    // The set needs full paths, while an entry carries the bare file name, so each name is joined
    // to the folder first.
    for (const Recording& r : outcome.recovered) {
        known.insert(at(r.fileName));
    }
    // The files that were refused are still in the folder and not in the set, so this also shows
    // that a second scan refuses them again.
    EXPECT_TRUE(scan(known).recovered.empty());
}

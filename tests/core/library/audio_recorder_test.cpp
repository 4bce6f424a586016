// SPDX-License-Identifier: MIT
#include "core/library/audio_recorder.h"

#include <cerrno>
#include <clocale>
#include <cmath>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

#include "core/common/number_text.h"
#include "file_size_limit.h"
#include "scoped_env.h"
#include "wav_check.h"

namespace {

// A run of equal blocks with the squelch open or closed.
struct SquelchRun {
    bool open;
    int blocks;
};

struct Expected {
    const char* name;  // of the file, after the stamp and base name
    // Mono samples at 48,000 a second, pre-roll included.
    std::int64_t frames;
};

// The recorders made here write into a temporary folder, take the time from m_tick and hand
// finished clips to m_clips. Their callbacks hold a pointer to the fixture, so a recorder must not
// outlive it; the tests keep each one in a local variable.
class AudioRecorderTest : public ::testing::Test {
protected:
    QString folder() const { return QString::fromStdString(m_dir.path()); }

    // A clock the test moves: one second per written block, starting 2024-05-01 14:03:07 local.
    AudioRecorder::Environment environment(std::uint32_t maxClipFrames = WAVWriter::kMaxFrames) {
        AudioRecorder::Environment env;
        env.folder = folder();
        // Worked out anew at each call, so a recorder sees the clock move after it was made. Only
        // play() moves it: tests that call write() directly stay at one second unless they change
        // m_tick.
        env.now = [this] { return m_start.addSecs(m_tick); };
        env.maxClipFrames = maxClipFrames;
        return env;
    }

    // Passes no failure callback; the tests that expect a failure build their recorder directly,
    // with one more argument.
    std::unique_ptr<AudioRecorder> make(AudioRecorder::Mode mode, const QString& base,
                                        std::uint32_t maxClipFrames = WAVWriter::kMaxFrames) {
        return std::make_unique<AudioRecorder>(
            mode, base, [this](const FinishedClip& clip) { m_clips.push_back(clip); },
            environment(maxClipFrames));
    }

    // The tick is counted after the write, so block n of a test is written at second n. A block of
    // 4,800 samples is 0.1 s of sound but 1 s of this clock: start times follow the blocks,
    // durations follow the samples.
    void play(AudioRecorder& recorder, const std::vector<SquelchRun>& runs, size_t blockSize) {
        const std::vector<float> block(blockSize, 0.25f);
        for (const SquelchRun& run : runs) {
            for (int i = 0; i < run.blocks; ++i) {
                recorder.write(block, run.open);
                ++m_tick;
            }
        }
    }

    // Includes a clip still being written, so a count of files can differ from the count of
    // reported clips.
    QStringList wavFiles() const {
        return QDir(folder()).entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
    }

    testsupport::TempDir m_dir;
    QDateTime m_start{QDate(2024, 5, 1), QTime(14, 3, 7), Qt::LocalTime};
    int m_tick = 0;
    std::vector<FinishedClip> m_clips;
};

}  // namespace

TEST_F(AudioRecorderTest, SquelchSequencesMakeTheseClips) {
    constexpr bool O = true;
    constexpr bool C = false;
    struct Row {
        const char* name;
        AudioRecorder::Mode mode;
        size_t blockSize;
        std::vector<SquelchRun> runs;
        // False leaves closing to the recorder: the row then shows whether the hang alone ends the
        // clip.
        bool finish;
        std::vector<Expected> clips;
    };
    using M = AudioRecorder::Mode;
    // The hang is 72,000 samples, 1.5 s. In the full pre-roll row ten closed blocks bring 48,000
    // samples, of which the last 24,000 are kept; with the open block and 15 closed ones the clip
    // has 100,800. Reopening after 10 closed blocks starts the count again, so all 1 + 10 + 1 + 15
    // = 27 blocks are in one clip. The pre-roll counts towards the shortest length: two open
    // blocks (0.2 s) are dropped, but one open block after four closed ones (0.5 s) is kept.
    const Row rows[] = {
        {"continuous_takes_everything_until_finish",
         M::continuous,
         4'800,                                                               {{C, 3}, {O, 2}, {C, 30}},
         true,                                                                                                                   {{".wav", 35 * 4'800}}                                                },
        {"continuous_short_is_still_reported",       M::continuous,    480,   {{C, 1}},                                   true,  {{".wav", 480}}                                                       },
        {"continuous_nothing_until_finish",          M::continuous,    4'800, {{O, 5}},                                   false, {}                                                                    },
 // 0.5 s of pre-roll, the open block, then the hang of 15 closed blocks (72,000).
        {"transmission_with_full_preroll_and_hang",
         M::transmissions,
         4'800,                                                               {{C, 10}, {O, 1}, {C, 20}},
         false,                                                                                                                  {{" #1.wav", 24'000 + 4'800 + 72'000}}                                },
        {"transmission_without_preroll",
         M::transmissions,
         4'800,                                                               {{O, 1}, {C, 15}},
         false,                                                                                                                  {{" #1.wav", 4'800 + 72'000}}                                         },
        {"hang_not_yet_over_leaves_clip_open",
         M::transmissions,
         4'800,                                                               {{O, 1}, {C, 14}},
         false,                                                                                                                  {}                                                                    },
 // The hang is counted in whole blocks: 15 blocks of 5,000 reach past 72,000.
        {"hang_counts_whole_blocks",
         M::transmissions,
         5'000,                                                               {{O, 1}, {C, 15}},
         false,                                                                                                                  {{" #1.wav", 5'000 + 75'000}}                                         },
        {"reopening_restarts_the_hang",
         M::transmissions,
         4'800,                                                               {{O, 1}, {C, 10}, {O, 1}, {C, 15}},
         false,                                                                                                                  {{" #1.wav", 27 * 4'800}}                                             },
        {"two_transmissions_two_numbers",
         M::transmissions,
         4'800,                                                               {{O, 1}, {C, 15}, {C, 3}, {O, 1}, {C, 15}},
         false,                                                                                                                  {{" #1.wav", 4'800 + 72'000}, {" #2.wav", 3 * 4'800 + 4'800 + 72'000}}},
        {"finish_inside_first_0.4s_drops_the_clip",  M::transmissions, 4'800, {{O, 2}},                                   true,  {}                                                                    },
        {"finish_with_enough_preroll_keeps_it",
         M::transmissions,
         4'800,                                                               {{C, 4}, {O, 1}},
         true,                                                                                                                   {{" #1.wav", 4 * 4'800 + 4'800}}                                      },
        {"finish_without_clip_reports_nothing",      M::transmissions, 4'800, {{C, 8}},                                   true,  {}                                                                    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The rows share the folder, the clock and the clip list. With the tick back at 0 every
        // row gets the same stamp, so a file left from the row before would push the new name to
        // "(2)" and fail the name check.
        m_clips.clear();
        for (const QString& file : wavFiles()) {
            QFile::remove(folder() + QLatin1Char('/') + file);
        }
        m_tick = 0;
        auto recorder = make(row.mode, QStringLiteral("Radio"));
        play(*recorder, row.runs, row.blockSize);
        if (row.finish) {
            recorder->finish();
        }
        // Compared while the recorder still exists, so a clip waiting for the end of its hang
        // counts as open and not as reported. A mismatch ends the whole test, since the loop below
        // indexes both lists together.
        ASSERT_EQ(m_clips.size(), row.clips.size());
        for (size_t i = 0; i < row.clips.size(); ++i) {
            const FinishedClip& clip = m_clips[i];
            const Expected& want = row.clips[i];
            // Only the end of the name is compared; the stamp is checked in the tests below.
            EXPECT_TRUE(clip.fileName.endsWith(QStringLiteral(" Radio") + QLatin1String(want.name)))
                << clip.fileName.toStdString();
            EXPECT_DOUBLE_EQ(clip.duration, static_cast<double>(want.frames) / 48'000.0);
            // A 44-byte header, then two bytes a sample: 100,800 samples make 201,644 bytes.
            EXPECT_EQ(clip.bytes, 44 + 2 * want.frames);
            // The blocks hold a constant 0.25, so the peak is about -12.04 dB for any number of
            // them.
            EXPECT_NEAR(clip.peakDB, 20.0 * std::log10(0.25), 1e-3);
            const auto wav = wavcheck::read(folder() + QLatin1Char('/') + clip.fileName);
            ASSERT_TRUE(wav);
            EXPECT_EQ(static_cast<std::int64_t>(wav->samples.size()), want.frames);
        }
        // A dropped clip leaves no file behind: the folder holds the reported clips and the one
        // still being recorded, if any.
        EXPECT_EQ(static_cast<size_t>(wavFiles().size()),
                  row.clips.size() + (recorder->isClipOpen() ? 1 : 0));
    }
}

TEST_F(AudioRecorderTest, ClipStartsWhenTheSquelchOpensNotAtThePreroll) {
    auto recorder = make(AudioRecorder::Mode::transmissions, QStringLiteral("Tower"));
    // Five closed blocks are 24,000 samples, exactly a full pre-roll, so the clip's sound reaches
    // back to tick 0.
    play(*recorder,
         {
             {false, 5}
    },
         4'800);  // ticks 0..4
    play(*recorder,
         {
             {true,  1 },
             {false, 15}
    },
         4'800);  // opens at tick 5
    ASSERT_EQ(m_clips.size(), 1u);
    // Tick 5 is 14:03:12, the second the open block was written, and the file name carries the
    // same time. Taking the time of the oldest pre-roll sample would give 14:03:07.
    EXPECT_EQ(m_clips[0].started, m_start.addSecs(5));
    EXPECT_EQ(m_clips[0].fileName, QStringLiteral("2024-05-01 14.03.12 Tower #1.wav"));
    wavcheck::expectSoxiAgrees(folder() + QLatin1Char('/') + m_clips[0].fileName,
                               24'000 + 4'800 + 72'000);
}

TEST_F(AudioRecorderTest, PrerollKeepsOnlyTheLatestHalfSecond) {
    auto recorder = make(AudioRecorder::Mode::transmissions, QStringLiteral("x"));
    std::vector<float> ramp(30'000);
    for (size_t i = 0; i < ramp.size(); ++i) {
        // Scaled by the largest 16-bit sample value, so the file holds the index i itself and a
        // sample read back tells its place in the ramp.
        ramp[i] = static_cast<float>(i) / 32'767.0f;
    }
    recorder->write(ramp, false);  // one block longer than the pre-roll
    EXPECT_EQ(recorder->preRollSize(), 24'000u);
    // 40,000 zeros in blocks of 1,000 push the whole ramp out of the 24,000-sample pre-roll, and
    // the size is checked after each block because the limit must hold between writes too.
    for (int i = 0; i < 40; ++i) {
        recorder->write(std::vector<float>(1'000, 0.0f), false);
        EXPECT_LE(recorder->preRollSize(), 24'000u);
    }
    // Ten samples with the values 0 to 9 become the newest part of the pre-roll. The open block
    // that follows starts the clip with them just before its own 100 samples.
    recorder->write(ramp.data(), 10, false);
    recorder->write(std::vector<float>(100, 0.0f), true);
    recorder->finish();
    ASSERT_EQ(m_clips.size(), 1u);
    const auto wav = wavcheck::read(folder() + QLatin1Char('/') + m_clips[0].fileName);
    ASSERT_TRUE(wav);
    // 24,000 of pre-roll and 100 of the open block, about 0.502 s: long enough for finish() to
    // keep the clip.
    ASSERT_EQ(wav->samples.size(), 24'100u);
    // The pre-roll ends with the ten newest samples, oldest first.
    EXPECT_EQ(wav->samples[23'990], 0);
    EXPECT_EQ(wav->samples[23'999], 9);
}

TEST_F(AudioRecorderTest, FullClipRollsOverWithoutLosingAudio) {
    // The limit is 10,000 samples a clip. Five blocks of 5,000 fill two clips and half of a third,
    // so each split falls between two blocks.
    auto recorder = make(AudioRecorder::Mode::continuous, QStringLiteral("Long"), 10'000);
    play(*recorder,
         {
             {true, 5}
    },
         5'000);
    recorder->finish();
    ASSERT_EQ(m_clips.size(), 3u);
    std::int64_t total = 0;
    for (const FinishedClip& clip : m_clips) {
        const auto wav = wavcheck::read(folder() + QLatin1Char('/') + clip.fileName);
        ASSERT_TRUE(wav);
        total += static_cast<std::int64_t>(wav->samples.size());
    }
    // The sum is taken from the files, not from the reported durations, so samples lost at a split
    // would show here.
    EXPECT_EQ(total, 25'000);
    EXPECT_EQ(wavFiles().size(), 3);
}

TEST_F(AudioRecorderTest, NewRecordingNeverOverwritesAnEarlierOne) {
    // Two recordings started within the same second get the same stamp.
    auto first = make(AudioRecorder::Mode::continuous, QStringLiteral("Radio"));
    first->write(std::vector<float>(100, 0.5f), true);
    first->finish();
    auto second = make(AudioRecorder::Mode::continuous, QStringLiteral("Radio"));
    second->write(std::vector<float>(200, 0.5f), true);
    second->finish();
    ASSERT_EQ(m_clips.size(), 2u);
    EXPECT_EQ(m_clips[0].fileName, QStringLiteral("2024-05-01 14.03.07 Radio.wav"));
    EXPECT_EQ(m_clips[1].fileName, QStringLiteral("2024-05-01 14.03.07 Radio (2).wav"));
    // Read again after the second recording ended: still 100 samples, so the first file was not
    // replaced by the 200 of the second.
    EXPECT_EQ(wavcheck::read(folder() + QStringLiteral("/") + m_clips[0].fileName)->samples.size(),
              100u);
}

TEST_F(AudioRecorderTest, OutsideTextCannotShapeThePath) {
    // A base name can come from what a station sends. The slashes, the line break and the leading
    // dot each become an underscore; the other dots stay, as without a slash they cannot leave the
    // folder.
    auto recorder = make(AudioRecorder::Mode::continuous, QStringLiteral("../../.config/x\nRDS"));
    recorder->write(std::vector<float>(10, 0.1f), true);
    recorder->finish();
    ASSERT_EQ(m_clips.size(), 1u);
    EXPECT_EQ(m_clips[0].fileName, QStringLiteral("2024-05-01 14.03.07 _._.._.config_x_RDS.wav"));
    // The one file lies directly in the folder, under the reported name.
    EXPECT_EQ(wavFiles(), QStringList{m_clips[0].fileName});
}

TEST_F(AudioRecorderTest, NamesIgnoreTheUserLocale) {
    // German writes 100,6 with a comma. The C library and Qt keep separate locales, so both are
    // changed, and both are set back at the end because they hold for the whole process.
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    auto recorder =
        make(AudioRecorder::Mode::continuous, formatFixed(100.6, 1) + QStringLiteral(" MHz"));
    // Nothing was written, yet a clip is reported: continuous mode makes one even for an empty
    // recording, unlike transmissions, where a clip needs an open squelch.
    recorder->finish();
    ASSERT_EQ(m_clips.size(), 1u);
    EXPECT_EQ(m_clips[0].fileName, QStringLiteral("2024-05-01 14.03.07 100.6 MHz.wav"));
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

TEST_F(AudioRecorderTest, PeakAndSilence) {
    auto recorder = make(AudioRecorder::Mode::continuous, QStringLiteral("p"));
    std::vector<float> block(1'000, 0.0f);
    block[10] = std::nanf("");  // written as silence, never the peak
    // The peak is taken from the absolute value: 20 log10(0.5) is -6.02 dB although the sample is
    // negative.
    block[20] = -0.5f;
    recorder->write(block, true);
    recorder->finish();
    auto silent = make(AudioRecorder::Mode::continuous, QStringLiteral("s"));
    silent->write(std::vector<float>(1'000, 0.0f), true);
    silent->finish();
    ASSERT_EQ(m_clips.size(), 2u);
    EXPECT_NEAR(m_clips[0].peakDB, -6.0206f, 1e-3);
    // The logarithm of zero is minus infinity; a silent clip reports the floor of -120 dB instead.
    EXPECT_FLOAT_EQ(m_clips[1].peakDB, -120.0f);
    const auto wav = wavcheck::read(folder() + QLatin1Char('/') + m_clips[0].fileName);
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples[10], 0);
}

// A clip that cannot be made once tried again with every open block, in silence, while the
// window said "Recording". Now the first failure stops the recording and says why, once.
TEST_F(AudioRecorderTest, UncreatableClipStopsTheRecordingAndSaysWhy) {
    AudioRecorder::Environment env = environment();
    // This folder is not created, so opening a clip in it fails with ENOENT.
    env.folder = folder() + QStringLiteral("/missing");
    std::vector<RecordingFailure> failures;
    AudioRecorder recorder(
        AudioRecorder::Mode::transmissions, QStringLiteral("x"),
        [this](const FinishedClip& clip) { m_clips.push_back(clip); },
        [&failures](const RecordingFailure& failure) { failures.push_back(failure); }, env);
    // The first open block meets the failure. The two after it check that the recorder neither
    // opens a clip later nor reports again.
    for (int i = 0; i < 3; ++i) {
        recorder.write(std::vector<float>(4'800, 0.1f), true);
        EXPECT_FALSE(recorder.isClipOpen());
    }
    // A closed block would normally go into the pre-roll; after a failure it is discarded, which
    // the size of 0 below shows.
    recorder.write(std::vector<float>(4'800, 0.1f), false);
    recorder.finish();
    EXPECT_TRUE(recorder.hasFailed());
    EXPECT_EQ(recorder.clipIndex(), 1);  // no clip tried after the first
    EXPECT_EQ(recorder.preRollSize(), 0u);
    EXPECT_TRUE(m_clips.empty());
    ASSERT_EQ(failures.size(), 1u);
    // The last value is false because no clip was kept; in the test of the size limit below it is
    // true.
    EXPECT_EQ(failures[0], (RecordingFailure{env.folder, QString(), ENOENT, false}));
}

// A file size limit (a FAT disk's 4 GiB, or one set on the process) is not a full disk: the
// recording stops all the same, and its own reason is given.
TEST_F(AudioRecorderTest, TooLargeAFileStopsWithItsOwnReason) {
    std::vector<RecordingFailure> failures;
    AudioRecorder recorder(
        AudioRecorder::Mode::continuous, QStringLiteral("x"),
        [this](const FinishedClip& clip) { m_clips.push_back(clip); },
        [&failures](const RecordingFailure& failure) { failures.push_back(failure); },
        environment());
    {
        // Room for the header and 10,000 samples, 20,044 bytes. Two blocks make 9,600 samples, so
        // the third meets the limit after 400 of its own and the last two arrive at a stopped
        // recorder.
        testsupport::FileSizeLimit limit(44 + 2 * 10'000);
        ASSERT_TRUE(limit.isActive());
        for (int i = 0; i < 5; ++i) {
            recorder.write(std::vector<float>(4'800, 0.1f), true);
        }
    }
    // Called once the limit object is gone; it must add neither a second clip nor a second
    // failure.
    recorder.finish();
    ASSERT_EQ(m_clips.size(), 1u);
    // The clip keeps the 400 samples of the third block that fitted, so its length is 10,000 and
    // not the 9,600 of the whole blocks.
    EXPECT_DOUBLE_EQ(m_clips[0].duration, 10'000.0 / AudioRecorder::kRate);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, EFBIG);
    EXPECT_TRUE(failures[0].kept);
    // A user told that the disk is full would free space in vain, so the text must not say so.
    EXPECT_FALSE(recordingStoppedText(failures[0]).contains(QStringLiteral("full")));
}

// A link left at the chosen name (pointing nowhere) once made the clip be written wherever it
// pointed. A link takes its name like a file does.
TEST_F(AudioRecorderTest, ClipsAreNeverWrittenThroughALink) {
    const QString stem = folder() + QStringLiteral("/2024-05-01 14.03.07 Radio");
    // The link takes the very name the recording would choose, and its target does not exist. A
    // check that follows links would find the name free, and opening the file for writing would
    // then create the target.
    ASSERT_TRUE(
        QFile::link(folder() + QStringLiteral("/elsewhere"), stem + QStringLiteral(".wav")));
    auto recorder = make(AudioRecorder::Mode::continuous, QStringLiteral("Radio"));
    recorder->write(std::vector<float>(100, 0.5f), true);
    recorder->finish();
    ASSERT_EQ(m_clips.size(), 1u);
    EXPECT_EQ(m_clips[0].fileName, QStringLiteral("2024-05-01 14.03.07 Radio (2).wav"));
    // The target must still be absent: had the clip gone through the link, this file would now
    // exist.
    EXPECT_FALSE(QFileInfo::exists(folder() + QStringLiteral("/elsewhere")));
    EXPECT_EQ(wavcheck::read(stem + QStringLiteral(" (2).wav"))->samples.size(), 100u);
}

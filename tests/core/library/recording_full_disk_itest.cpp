// SPDX-License-Identifier: MIT
// Recording onto a real full disk (a small tmpfs of small-fs.sh, filled to a chosen room): the
// first write that fails stops the recording, what reached the disk is kept as a whole file with
// a true header and described with its real length, an empty file is removed, and the failure is
// said once, as the disk being full.
#include <cerrno>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "conditions.h"
#include "core/common/store_problems.h"
#include "core/library/audio_recorder.h"
#include "core/library/band_recorder.h"
#include "core/library/file_syncer.h"
#include "core/library/sigmf_writer.h"
#include "wav_check.h"

namespace {

QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "recording_full_disk_itest";
    static char* argv[] = {name, nullptr};
    static auto* instance = new QCoreApplication(argc, argv);
    return *instance;
}

// A recordings folder on the small filesystem, filled so that `room` bytes are left.
class FullDiskTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        const auto small = testsupport::smallFilesystem();
        SONDRELIX_REQUIRE_CONDITION(small.has_value(),
                                    "needs a small filesystem of its own (small-fs.sh)");
        m_disk = QString::fromStdString(*small);
        m_folder = m_disk + QStringLiteral("/Recordings");
        ASSERT_TRUE(QDir().mkpath(m_folder));
        // A metadata failure an earlier test left must not hide this test's report.
        StoreProblems::shared().saved(StoreProblems::Store::recordingMetadata);
        StoreProblems::shared().takePending();
    }
    void TearDown() override {
        if (!m_disk.isEmpty()) {
            QDir(m_folder).removeRecursively();
            QFile::remove(m_disk + QStringLiteral("/filler"));
        }
    }

    // A flush still waiting holds its file open, so the room of a file an earlier test removed
    // would only come free when the flush is done: maybe after the disk was filled, under the
    // recording that was to find it full. Every file is closed before the disk is filled.
    void leave(std::uint64_t room) {
        FileSyncer::shared().drain();
        const auto left = testsupport::fillFilesystem(m_disk.toStdString(), room);
        ASSERT_TRUE(left.has_value());
        ASSERT_LE(*left, room);
    }

    QStringList files() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }

    // A band recorder into the test's folder; its failures gather in m_failures.
    std::unique_ptr<BandRecorder> bandRecorder() {
        BandRecorder::Environment env;
        env.folder = m_folder;
        return BandRecorder::create(
            QStringLiteral("Band 104.3 MHz"), 2'400'000.0, 104.3e6,
            [this](const RecordingFailure& failure) { m_failures.push_back(failure); }, env);
    }

    QString m_disk;
    QString m_folder;
    std::vector<RecordingFailure> m_failures;
};

AudioRecorder::Environment inFolder(const QString& folder) {
    AudioRecorder::Environment env;
    env.folder = folder;
    return env;
}

}  // namespace

TEST_F(FullDiskTest, AudioStopsAtTheFirstFailedWriteAndKeepsAWholeClip) {
    leave(96 * 1024);
    std::vector<FinishedClip> clips;
    std::vector<RecordingFailure> failures;
    AudioRecorder recorder(
        AudioRecorder::Mode::continuous, QStringLiteral("Radio"),
        [&](const FinishedClip& clip) { clips.push_back(clip); },
        [&](const RecordingFailure& failure) { failures.push_back(failure); }, inFolder(m_folder));
    const std::vector<float> block(4'800, 0.25f);  // 0.1 s
    for (int i = 0; i < 200 && failures.empty(); ++i) {
        recorder.write(block, true);
    }
    ASSERT_EQ(failures.size(), 1u);
    ASSERT_EQ(clips.size(), 1u);  // closed at the failure, not at the stop
    for (int i = 0; i < 10; ++i) {
        recorder.write(block, true);  // dropped: the recording has stopped
    }
    recorder.finish();
    EXPECT_EQ(clips.size(), 1u);
    EXPECT_EQ(failures.size(), 1u);

    const FinishedClip& clip = clips[0];
    EXPECT_EQ(failures[0], (RecordingFailure{m_folder, clip.fileName, ENOSPC, true}));
    EXPECT_EQ(files(), QStringList{clip.fileName});
    const auto wav = wavcheck::read(QDir(m_folder).filePath(clip.fileName));
    ASSERT_TRUE(wav);
    EXPECT_GT(wav->samples.size(), 24'000u);  // most of the room holds audio
    EXPECT_DOUBLE_EQ(clip.duration,
                     static_cast<double>(wav->samples.size()) / AudioRecorder::kRate);
    EXPECT_EQ(clip.bytes, 44 + 2 * static_cast<qint64>(wav->samples.size()));
    EXPECT_EQ(wav->samples.back(), 8192);  // 0.25: the last sample is whole

    const QString text = recordingStoppedText(failures[0]);
    EXPECT_TRUE(text.contains(QStringLiteral("is full"))) << text.toStdString();
    EXPECT_TRUE(text.contains(m_folder)) << text.toStdString();
}

// With no room at all not even a clip's header fits: no clip, no file, one failure, and no new
// clip tried for each later transmission.
TEST_F(FullDiskTest, TransmissionsOnAFullDiskLeaveNothingBehind) {
    leave(0);
    std::vector<FinishedClip> clips;
    std::vector<RecordingFailure> failures;
    AudioRecorder recorder(
        AudioRecorder::Mode::transmissions, QStringLiteral("Airband"),
        [&](const FinishedClip& clip) { clips.push_back(clip); },
        [&](const RecordingFailure& failure) { failures.push_back(failure); }, inFolder(m_folder));
    const std::vector<float> block(4'800, 0.25f);
    for (int transmission = 0; transmission < 3; ++transmission) {
        recorder.write(block, true);
        for (int i = 0; i < 20; ++i) {
            recorder.write(block, false);
        }
    }
    recorder.finish();
    EXPECT_TRUE(clips.empty());
    EXPECT_EQ(recorder.clipIndex(), 1);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0], (RecordingFailure{m_folder, QString(), ENOSPC, false}));
    EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(recordingStoppedText(failures[0]).contains(QStringLiteral("is full")));
}

// Room for the metadata and part of a second of I/Q: the samples that reached the disk are kept
// and described, the metadata beside them.
TEST_F(FullDiskTest, BandRecordingKeepsWhatReachedTheDisk) {
    leave(64 * 1024);
    std::vector<RecordingFailure>& failures = m_failures;
    const std::unique_ptr<BandRecorder> recorder = bandRecorder();
    ASSERT_TRUE(recorder);
    const std::vector<float> block(16'384, 0.5f);
    for (int i = 0; i < 100 && failures.empty(); ++i) {
        recorder->write(block.data(), block.size());
    }
    ASSERT_EQ(failures.size(), 1u);
    const std::int64_t pairs = recorder->pairs();
    recorder->write(block.data(), block.size());
    EXPECT_EQ(recorder->pairs(), pairs);
    EXPECT_EQ(failures[0], (RecordingFailure{m_folder, recorder->fileName(), ENOSPC, true}));

    const std::optional<FinishedClip> clip = recorder->finish();
    ASSERT_TRUE(clip);
    EXPECT_GT(pairs, 4'096);
    const QString data = QDir(m_folder).filePath(clip->fileName);
    EXPECT_EQ(QFileInfo(data).size(), pairs * 4);
    EXPECT_EQ(clip->bytes, pairs * 4);
    EXPECT_DOUBLE_EQ(clip->duration, static_cast<double>(pairs) / 2'400'000.0);
    EXPECT_TRUE(QFileInfo::exists(SigMF::metaPath(data)));
    EXPECT_TRUE(StoreProblems::shared().takePending().empty());
}

// No room at all: the data file takes nothing, so there is nothing to list or describe. Once the
// banner said "The samples are kept; ….sigmf-meta is missing." beside a file of 0 bytes.
TEST_F(FullDiskTest, BandRecordingThatHoldsNothingLeavesNothing) {
    leave(0);
    std::vector<RecordingFailure>& failures = m_failures;
    const std::unique_ptr<BandRecorder> recorder = bandRecorder();
    ASSERT_TRUE(recorder);
    const std::vector<float> block(16'384, 0.5f);
    recorder->write(block.data(), block.size());
    recorder->write(block.data(), block.size());
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].error, ENOSPC);
    EXPECT_FALSE(failures[0].kept);
    EXPECT_FALSE(recorder->finish());
    EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(',')).toStdString();
    EXPECT_TRUE(StoreProblems::shared().takePending().empty());
}

// The metadata could not be written when the recording began, and the samples then fill the room
// that came free: the samples are kept, and the missing metadata is said once, truthfully.
TEST_F(FullDiskTest, MetadataThatStillDoesNotFitIsSaidBesideKeptSamples) {
    leave(0);
    std::vector<RecordingFailure>& failures = m_failures;
    const std::unique_ptr<BandRecorder> recorder = bandRecorder();
    ASSERT_TRUE(recorder);
    EXPECT_TRUE(StoreProblems::shared().takePending().empty());  // tried again at the end
    // Room comes free (another program deleted something) and the samples take it all.
    QFile filler(m_disk + QStringLiteral("/filler"));
    ASSERT_TRUE(filler.resize(filler.size() - 32 * 1024));
    const std::vector<float> block(16'384, 0.5f);
    for (int i = 0; i < 100 && failures.empty(); ++i) {
        recorder->write(block.data(), block.size());
    }
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_TRUE(failures[0].kept);
    const std::optional<FinishedClip> clip = recorder->finish();
    ASSERT_TRUE(clip);
    EXPECT_GT(clip->bytes, 0);
    const QString data = QDir(m_folder).filePath(clip->fileName);
    EXPECT_FALSE(QFileInfo::exists(SigMF::metaPath(data)));
    const std::vector<StoreProblems::Report> reports = StoreProblems::shared().takePending();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].store, StoreProblems::Store::recordingMetadata);
    EXPECT_EQ(reports[0].path, SigMF::metaPath(data));
    StoreProblems::shared().saved(StoreProblems::Store::recordingMetadata);
}

// SPDX-License-Identifier: MIT
// Recording onto a real full disk through the whole engine: the emulated receiver, the DSP thread
// and the recordings folder on a small tmpfs of the test's own (small-fs.sh), filled to a chosen
// room. The recording stops at the first failed write and the engine says so, lists only what
// holds samples, with its real length, and goes on listening.
#include <cerrno>
#include <memory>
#include <optional>
#include <vector>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "conditions.h"
#include "core/common/store_problems.h"
#include "core/library/sigmf_writer.h"
#include "core/platform/app_paths.h"
#include "core/radio/record_mode.h"
#include "core/radio/view_width.h"
#include "radio_engine_fixture.h"
#include "scoped_env.h"
#include "wav_check.h"

using namespace enginetest;

namespace {

class FullDiskEngineTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        const auto small = testsupport::smallFilesystem();
        SONDRELIX_REQUIRE_CONDITION(small.has_value(),
                                    "needs a small filesystem of its own (small-fs.sh)");
        m_disk = QString::fromStdString(*small);
        m_music.emplace("XDG_MUSIC_DIR", *small + "/Music");
        m_folder = AppPaths::recordings();
        ASSERT_TRUE(m_folder.startsWith(m_disk));
        StoreProblems::shared().takePending();
    }
    void TearDown() override {
        EngineTest::TearDown();
        if (!m_disk.isEmpty()) {
            QDir(m_folder).removeRecursively();
            QFile::remove(m_disk + QStringLiteral("/filler"));
        }
    }

    void leave(std::uint64_t room) {
        const auto left = testsupport::fillFilesystem(m_disk.toStdString(), room);
        ASSERT_TRUE(left.has_value());
        ASSERT_LE(*left, room);
    }

    QStringList files() const { return QDir(m_folder).entryList(QDir::Files, QDir::Name); }

    // The texts the engine gave the window's banner since the last call.
    std::vector<StoreProblems::Report> reports() {
        QCoreApplication::processEvents();
        return StoreProblems::shared().takePending();
    }

    // Listening goes on: frames keep coming and the broadcast's tone is still played.
    void expectListening() {
        EXPECT_EQ(engine->activity(), Activity::listening);
        const quint64 start = engine->waterfallRevision();
        double energy = 0.0;
        std::vector<float> out(480);
        EXPECT_TRUE(waitUntil(
            [&] {
                if (audio->pull(out.data(), out.size())) {
                    for (float v : out) {
                        energy += double(v) * v;
                    }
                }
                return engine->waterfallRevision() >= start + 10;
            },
            30'000));
        EXPECT_GT(energy, 0.1);
    }

    QString m_disk;
    QString m_folder;
    std::optional<testsupport::ScopedEnv> m_music;
    FakeLibrary m_library;
};

// Limits that only keep a broken build from hanging; the real wait is a few seconds.
constexpr int kStopLimitMs = 120'000;

}  // namespace

// Once the window said "Recording" to the end while the clip held 32.8 s of 62 s.
TEST_F(FullDiskEngineTest, AudioRecordingStopsSaysTheDiskIsFullAndListsItsRealLength) {
    leave(192 * 1024);  // about two seconds of audio
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    engine->setLibrary(&m_library);
    engine->setRecordMode(RecordMode::continuous);
    engine->toggleAudioRecording();
    ASSERT_TRUE(engine->recordingAudio());
    ASSERT_TRUE(waitUntil([&] { return !engine->recordingAudio(); }, kStopLimitMs));

    ASSERT_TRUE(waitUntil([&] { return m_library.items.size() == 1; }));
    const Recording& entry = m_library.items.front();
    EXPECT_EQ(files(), QStringList{entry.fileName});
    const auto wav = wavcheck::read(QDir(m_folder).filePath(entry.fileName));
    ASSERT_TRUE(wav);
    EXPECT_GT(wav->samples.size(), 48'000u);
    EXPECT_DOUBLE_EQ(entry.duration, static_cast<double>(wav->samples.size()) / 48'000.0);
    EXPECT_EQ(entry.bytes, QFileInfo(QDir(m_folder).filePath(entry.fileName)).size());

    const std::vector<StoreProblems::Report> said = reports();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].store, StoreProblems::Store::recordings);
    EXPECT_EQ(said[0].path, m_folder);
    EXPECT_EQ(said[0].reason, QStringLiteral("The disk holding ") + m_folder
                                  + QStringLiteral(" is full. What was recorded until then is in "
                                                   "Recordings. Free some space there to record "
                                                   "again."));
    expectListening();

    // Record again on the still full disk: it does not pretend to record, and says so again.
    engine->toggleAudioRecording();
    EXPECT_FALSE(engine->recordingAudio());
    std::vector<StoreProblems::Report> again;
    ASSERT_TRUE(waitUntil([&] {
        for (const auto& report : reports()) {
            again.push_back(report);
        }
        return !again.empty();
    }));
    ASSERT_EQ(again.size(), 1u);
    EXPECT_TRUE(again[0].reason.endsWith(
        QStringLiteral("is full. Nothing was recorded. Free some space there to record again.")));
    EXPECT_EQ(files(), QStringList{entry.fileName});
    EXPECT_EQ(m_library.items.size(), 1u);
    engine->stop();
    engine->setLibrary(nullptr);
}

// Once the window kept showing "Recording", and stopping added an entry of 0 s and 0 bytes.
TEST_F(FullDiskEngineTest, BandRecordingStopsAndListsWhatReachedTheDisk) {
    leave(1024 * 1024);  // about a tenth of a second of I/Q at 2.4 MS/s
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    engine->setLibrary(&m_library);
    engine->toggleBandRecording();
    ASSERT_TRUE(engine->recordingIQ());
    ASSERT_TRUE(waitUntil([&] { return !engine->recordingIQ(); }, kStopLimitMs));

    ASSERT_EQ(m_library.items.size(), 1u);
    const Recording& entry = m_library.items.front();
    EXPECT_EQ(entry.kind, Recording::Kind::band);
    const QString data = QDir(m_folder).filePath(entry.fileName);
    const qint64 bytes = QFileInfo(data).size();
    EXPECT_GT(bytes, 512 * 1024);
    EXPECT_EQ(entry.bytes, bytes);
    EXPECT_DOUBLE_EQ(entry.duration, static_cast<double>(bytes / 4) / entry.sampleRate);
    EXPECT_TRUE(QFileInfo::exists(SigMF::metaPath(data)));

    const std::vector<StoreProblems::Report> said = reports();
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0].store, StoreProblems::Store::recordings);
    EXPECT_TRUE(said[0].reason.contains(
        QStringLiteral(" is full. What was recorded until then is in Recordings.")));
    expectListening();
    engine->stop();
    EXPECT_EQ(m_library.items.size(), 1u);
    engine->setLibrary(nullptr);
}

TEST_F(FullDiskEngineTest, BandRecordingWithNoRoomListsNothingAndLeavesNothing) {
    leave(0);
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    engine->setLibrary(&m_library);
    engine->toggleBandRecording();
    ASSERT_TRUE(waitUntil([&] { return !engine->recordingIQ(); }, kStopLimitMs));

    EXPECT_TRUE(m_library.items.empty());
    EXPECT_TRUE(files().isEmpty()) << files().join(QLatin1Char(',')).toStdString();
    const std::vector<StoreProblems::Report> said = reports();
    ASSERT_EQ(said.size(), 1u);  // and no word of metadata that describes nothing
    EXPECT_EQ(said[0].store, StoreProblems::Store::recordings);
    EXPECT_TRUE(said[0].reason.contains(QStringLiteral(" is full. Nothing was recorded.")));
    expectListening();
    engine->stop();
    engine->setLibrary(nullptr);
}

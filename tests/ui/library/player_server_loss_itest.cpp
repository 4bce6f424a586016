// SPDX-License-Identifier: MIT
// The player through the real output (PulseAudio) while the sound server of the test's own
// crashes mid-clip, is missing and starts later, or hangs (SIGSTOP) before or during a clip.
// Nothing renders a clip on once its server died or hangs, so without the output's report the
// playback would never end; and each press of play opens a fresh output, so a server that came
// later, or answers again, is used.
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "conditions.h"
#include "library_test_support.h"
#include "main_thread_gaps.h"
#include "private_sound_server.h"
#include "ui/library/player.h"

using namespace librarytest;

namespace {

class PlayerServerLoss : public ::testing::Test {
protected:
    void SetUp() override {
        SONDRELIX_REQUIRE_CONDITION(testsupport::PrivateSoundServer::installed(),
                                    "pulseaudio and pactl are not installed");
        uiTestApp();
        // A folder of this run's own: another run of the test keeps its servers.
        ASSERT_TRUE(place.isValid());
        server = std::make_unique<testsupport::PrivateSoundServer>(place.path());
        server->becomeTheClientsServer();
        ASSERT_TRUE(folder.isValid());
        clip = clipAt(folder.filePath(QStringLiteral("long.wav")), 30.0, QStringLiteral("Long"));
    }

    QTemporaryDir place{QDir::tempPath() + QStringLiteral("/sound-XXXXXX")};
    std::unique_ptr<testsupport::PrivateSoundServer> server;
    QTemporaryDir folder;
    Recording clip;
};

TEST_F(PlayerServerLoss, APlaybackWhoseServerDiesEndsAndSaysWhy) {
    ASSERT_TRUE(server->start());
    Player player;  // the platform's sound output
    player.toggle(clip);
    ASSERT_EQ(player.playing(), clip.id) << player.error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));

    server->killFirst();
    ASSERT_TRUE(waitUntil([&] { return !player.playing().has_value(); }, 20000))
        << "still playing at " << player.time() << " s";
    EXPECT_EQ(player.error(), QStringLiteral("The audio output stopped working."));
    EXPECT_EQ(player.time(), 0.0);
}

TEST_F(PlayerServerLoss, APlaybackWhoseServerHangsEndsSaysWhyAndPlaysOnceItAnswers) {
    ASSERT_TRUE(server->start());
    Player player;
    player.toggle(clip);
    ASSERT_EQ(player.playing(), clip.id) << player.error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return player.time() > 0.2; }, 20000)) << "the clip never moved";

    // The connection stays open; the server takes no more sound, so the clip stands still.
    ASSERT_TRUE(server->pauseNewest());
    testsupport::MainThreadGaps gaps;
    ASSERT_TRUE(waitUntil([&] { return !player.playing().has_value(); }, 20000))
        << "still playing at " << player.time() << " s";
    gaps.stop();
    EXPECT_LT(gaps.longestMs(), testsupport::MainThreadGaps::kBoundMs);
    EXPECT_EQ(player.error(), QStringLiteral("The sound server stopped answering."));
    EXPECT_EQ(player.time(), 0.0);

    ASSERT_TRUE(server->resumeNewest());
    player.toggle(clip);
    ASSERT_EQ(player.playing(), clip.id) << player.error().toStdString();
    EXPECT_TRUE(player.error().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return player.time() > 0.2; }, 20000)) << "the clip never moved";
    player.stop();
}

TEST_F(PlayerServerLoss, PlayUsesAServerThatStartedAfterThePlayer) {
    Player player;
    player.toggle(clip);
    EXPECT_FALSE(player.playing().has_value());
    EXPECT_EQ(player.error(), QStringLiteral("No audio output device is available."));

    ASSERT_TRUE(server->start());
    player.toggle(clip);
    ASSERT_EQ(player.playing(), clip.id) << player.error().toStdString();
    EXPECT_TRUE(player.error().isEmpty());
    EXPECT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));
    EXPECT_TRUE(waitUntil([&] { return player.time() > 0.2; }, 20000)) << "the clip never moved";
    player.stop();
}

TEST_F(PlayerServerLoss, AServerThatHangsEndsThePlaybackAndIsUsedOnceItAnswers) {
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(server->pauseNewest());
    Player player;
    // Returns while the output waits for the server; the main thread goes on answering.
    player.toggle(clip);
    ASSERT_EQ(player.playing(), clip.id) << player.error().toStdString();
    int ticks = 0;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (player.playing()) {
            ++ticks;
        }
    });
    watch.start();
    testsupport::MainThreadGaps gaps;
    ASSERT_TRUE(waitUntil([&] { return !player.playing().has_value(); }, 60000));
    gaps.stop();
    watch.stop();
    EXPECT_GT(ticks, 0) << "the main thread never ran while the output waited";
    EXPECT_LT(gaps.longestMs(), testsupport::MainThreadGaps::kBoundMs);
    EXPECT_EQ(player.error(), QStringLiteral("The sound server does not answer."));
    EXPECT_EQ(player.time(), 0.0);

    ASSERT_TRUE(server->resumeNewest());
    player.toggle(clip);
    ASSERT_EQ(player.playing(), clip.id) << player.error().toStdString();
    EXPECT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));
    EXPECT_TRUE(waitUntil([&] { return player.time() > 0.2; }, 20000)) << "the clip never moved";
    player.stop();
}

}  // namespace

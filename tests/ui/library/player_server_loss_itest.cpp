// SPDX-License-Identifier: MIT
// The player through the real output (Qt Multimedia on PulseAudio) while the sound server
// crashes: a server of the test's own is killed mid-clip. Nothing renders the clip on after that,
// so without the output's report the playback would never end.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "conditions.h"
#include "library_test_support.h"
#include "private_sound_server.h"
#include "ui/library/player.h"

using namespace librarytest;

namespace {

TEST(PlayerServerLoss, APlaybackWhoseServerDiesEndsAndSaysWhy) {
    SONDRELIX_REQUIRE_CONDITION(testsupport::PrivateSoundServer::installed(),
                                "pulseaudio and pactl are not installed");
    uiTestApp();
    testsupport::PrivateSoundServer server(QDir::tempPath() + QStringLiteral("/sound"));
    server.becomeTheClientsServer();
    ASSERT_TRUE(server.start());
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Recording clip =
        clipAt(folder.filePath(QStringLiteral("long.wav")), 30.0, QStringLiteral("Long"));

    Player player;  // the platform's sound output
    player.toggle(clip);
    ASSERT_EQ(player.playing(), clip.id) << player.error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return server.playingStreams() == 1; }, 20000));

    server.killFirst();
    ASSERT_TRUE(waitUntil([&] { return !player.playing().has_value(); }, 20000))
        << "still playing at " << player.time() << " s";
    EXPECT_EQ(player.error(), QStringLiteral("The audio output stopped working."));
    EXPECT_EQ(player.time(), 0.0);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Listening through the real sound output (Qt Multimedia on PulseAudio) while the sound server
// crashes and comes back: a server of the test's own is killed mid-listen while another is ready
// at the same address. Qt drops the server's stream and keeps listing its devices; it connects
// again 3 s after it lost the server, if the server is back by then (it tries only once).
#include <QCoreApplication>
#include <QDir>
#include <gtest/gtest.h>

#include "conditions.h"
#include "core/engine/radio_engine.h"
#include "private_sound_server.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {

class SoundServerLoss : public EngineTest {};

TEST_F(SoundServerLoss, ListeningSaysItIsSilentAndPlaysAgainWhenTheServerIsBack) {
    SONDRELIX_REQUIRE_CONDITION(testsupport::PrivateSoundServer::installed(),
                                "pulseaudio and pactl are not installed");
    testsupport::PrivateSoundServer server(QDir::tempPath() + QStringLiteral("/sound"));
    server.becomeTheClientsServer();
    ASSERT_TRUE(server.start());

    msiemu::Scene scene;
    scene.sources.push_back(broadcast(104'900'000.0, "CITY FM", -60.0));
    addReceiver(scene);
    RadioEngine::Environment env;  // the platform's sound output
    env.startPlugMonitor = false;
    env.ringFloats = kTestRingFloats;
    engine = std::make_unique<RadioEngine>(std::move(env));
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    ASSERT_EQ(engine->status(), QStringLiteral("Listening"));
    ASSERT_TRUE(waitUntil([&] { return server.playingStreams() == 1; }, 20000));

    ASSERT_TRUE(server.start());  // the server that comes back
    server.killFirst();
    ASSERT_TRUE(waitUntil([&] { return engine->audioFailure().has_value(); }, 20000))
        << engine->status().toStdString();
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The audio output stopped working."));
    EXPECT_EQ(engine->activity(), Activity::listening);
    // The radio goes on without sound.
    const quint64 revision = engine->waterfallRevision();
    EXPECT_TRUE(waitUntil([&] { return engine->waterfallRevision() > revision + 2; }));

    ASSERT_TRUE(waitUntil([&] { return !engine->audioFailure().has_value(); }, 30000))
        << engine->status().toStdString();
    EXPECT_EQ(engine->status(), QStringLiteral("Listening"));
    EXPECT_TRUE(waitUntil([&] { return server.playingStreams() == 1; }, 20000));
    engine->stop();
    EXPECT_TRUE(waitUntil([&] { return server.playingStreams() == 0; }, 20000));
}

}  // namespace

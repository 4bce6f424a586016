// SPDX-License-Identifier: MIT
// Listening through the real sound output (PulseAudio) while the sound server of the test's own
// crashes and comes back at once, comes back long after, starts only after the listening did,
// or hangs (SIGSTOP) before or while it plays: the listening goes on, says why it is silent, and
// plays as soon as a server answers; a hanging server never holds the main thread.
#include <set>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include "conditions.h"
#include "core/engine/radio_engine.h"
#include "main_thread_gaps.h"
#include "private_sound_server.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {

class SoundServerLoss : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        SONDRELIX_REQUIRE_CONDITION(testsupport::PrivateSoundServer::installed(),
                                    "pulseaudio and pactl are not installed");
        // Each test's servers from a new folder of its own: no address left by the test before,
        // nor shared with another run of the test.
        ASSERT_TRUE(folder.isValid());
        server = std::make_unique<testsupport::PrivateSoundServer>(folder.path());
        server->becomeTheClientsServer();
    }

    // An engine on the platform's sound output, listening to a broadcast.
    void listenOnPlatformSound() {
        msiemu::Scene scene;
        scene.sources.push_back(broadcast(104'900'000.0, "CITY FM", -60.0));
        addReceiver(scene);
        RadioEngine::Environment env;
        env.startPlugMonitor = false;
        env.ringFloats = kTestRingFloats;
        engine = std::make_unique<RadioEngine>(std::move(env));
        engine->listen();
        ASSERT_EQ(engine->activity(), Activity::listening);
    }

    // Plays again once a server answers: the reason goes, and a stream reaches the server.
    void expectPlayingAgain() {
        ASSERT_TRUE(waitUntil([&] { return !engine->audioFailure().has_value(); }, 30000))
            << engine->status().toStdString();
        EXPECT_EQ(engine->status(), QStringLiteral("Listening"));
        EXPECT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));
    }

    void expectTheRadioGoesOn() {
        const quint64 revision = engine->waterfallRevision();
        EXPECT_TRUE(waitUntil([&] { return engine->waterfallRevision() > revision + 2; }));
    }

    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/sound-XXXXXX")};
    std::unique_ptr<testsupport::PrivateSoundServer> server;
};

TEST_F(SoundServerLoss, ListeningSaysItIsSilentAndPlaysAgainWhenTheServerIsBack) {
    ASSERT_TRUE(server->start());
    listenOnPlatformSound();
    ASSERT_EQ(engine->status(), QStringLiteral("Listening"));
    ASSERT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));

    ASSERT_TRUE(server->start());  // the server that comes back
    server->killFirst();
    ASSERT_TRUE(waitUntil([&] { return engine->audioFailure().has_value(); }, 20000))
        << engine->status().toStdString();
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The audio output stopped working."));
    EXPECT_EQ(engine->activity(), Activity::listening);
    expectTheRadioGoesOn();

    expectPlayingAgain();
    engine->stop();
    EXPECT_TRUE(waitUntil([&] { return server->playingStreams() == 0; }, 20000));
}

TEST_F(SoundServerLoss, AServerThatStartsAfterTheListeningIsUsed) {
    listenOnPlatformSound();
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: No audio output device is available."));
    // Tried again without a server: still none, and the radio goes on.
    const uint64_t firstRun = internals().audio().run();
    ASSERT_TRUE(waitUntil([&] { return internals().audio().run() > firstRun + 1; }, 20000));
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: No audio output device is available."));
    expectTheRadioGoesOn();

    ASSERT_TRUE(server->start());
    expectPlayingAgain();

    // Stop and listen again: the new run plays at once.
    engine->stop();
    ASSERT_TRUE(waitUntil([&] { return server->playingStreams() == 0; }, 20000));
    engine->listen();
    EXPECT_EQ(engine->status(), QStringLiteral("Listening"));
    EXPECT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));
    engine->stop();
}

TEST_F(SoundServerLoss, AServerBackLongAfterItWentIsUsed) {
    ASSERT_TRUE(server->start());
    listenOnPlatformSound();
    ASSERT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));

    server->killFirst();  // and no other server is there
    ASSERT_TRUE(waitUntil([&] { return engine->audioFailure().has_value(); }, 20000));
    // Five retries find no server: they are at least kAudioRetryMs apart, so the server stays
    // away for 10 s and more before it comes back.
    const uint64_t lostRun = internals().audio().run();
    ASSERT_TRUE(waitUntil([&] { return internals().audio().run() >= lostRun + 5; }, 60000));
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The audio output stopped working."));

    ASSERT_TRUE(server->start());
    expectPlayingAgain();
    engine->stop();
}

TEST_F(SoundServerLoss, AServerThatHangsNeverHoldsTheMainThread) {
    ASSERT_TRUE(server->start());
    listenOnPlatformSound();
    ASSERT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));

    // The output's server dies; the one that takes the address hangs: it accepts connections
    // and answers nothing.
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(server->pauseNewest());
    server->killFirst();
    ASSERT_TRUE(waitUntil([&] { return engine->audioFailure().has_value(); }, 20000));

    // A timer on the main thread that notes every retry it finds waiting for the hanging
    // server: it fires only while nothing holds the main thread, and never misses a beat for
    // longer than a busy machine makes it.
    const AudioOutput& output = internals().audio();
    std::set<uint64_t> seenOpening;
    QTimer watch;
    watch.setInterval(10);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (output.isRunning() && !output.hasPlayed()) {
            seenOpening.insert(output.run());
        }
    });
    watch.start();
    testsupport::MainThreadGaps gaps;
    ASSERT_TRUE(waitUntil([&] { return seenOpening.size() >= 2; }, 90000))
        << seenOpening.size() << " retries seen waiting";
    gaps.stop();
    watch.stop();
    EXPECT_LT(gaps.longestMs(), testsupport::MainThreadGaps::kBoundMs);
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The audio output stopped working."));
    expectTheRadioGoesOn();

    ASSERT_TRUE(server->resumeNewest());
    expectPlayingAgain();
    engine->stop();
}

TEST_F(SoundServerLoss, AServerThatHangsWhileItPlaysIsToldAndUsedOnceItAnswers) {
    ASSERT_TRUE(server->start());
    listenOnPlatformSound();
    ASSERT_TRUE(waitUntil([&] { return server->playingStreams() == 1; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return internals().audio().hasPlayed(); }, 20000));
    // Past the server's first refill of the stream (a null sink's comes up to 2 s after the
    // first fill): from then on the server asks for sound many times a second.
    waitUntil([] { return false; }, 3000);

    // The connection stays open; the server takes no more sound.
    ASSERT_TRUE(server->pauseNewest());
    testsupport::MainThreadGaps gaps;
    ASSERT_TRUE(waitUntil([&] { return engine->audioFailure().has_value(); }, 20000))
        << engine->status().toStdString();
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The sound server stopped answering."));
    EXPECT_EQ(engine->activity(), Activity::listening);
    expectTheRadioGoesOn();
    // A retry finds it still hanging, and says so no differently.
    const uint64_t lostRun = internals().audio().run();
    ASSERT_TRUE(waitUntil([&] { return internals().audio().run() > lostRun; }, 20000));
    ASSERT_TRUE(waitUntil([&] { return !internals().audio().isRunning(); }, 20000));
    gaps.stop();
    EXPECT_LT(gaps.longestMs(), testsupport::MainThreadGaps::kBoundMs);
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The sound server stopped answering."));

    ASSERT_TRUE(server->resumeNewest());
    expectPlayingAgain();
    engine->stop();
}

}  // namespace

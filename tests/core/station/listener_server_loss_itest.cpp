// SPDX-License-Identifier: MIT
// Listening through a station on the real sound output (PulseAudio) while the sound server of
// the test's own hangs (SIGSTOP) mid-stream or crashes with another taking its place: the
// station's listening goes on, says why it is silent, plays again once a server answers, and
// the hanging server never holds the main thread.
#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "conditions.h"
#include "core/platform/preference_store.h"
#include "core/signal/audio_output.h"
#include "core/station/remote_listener.h"
#include "main_thread_gaps.h"
#include "private_sound_server.h"
#include "scoped_env.h"
#include "station_fake_helpers.h"
#include "station_test_support.h"

namespace {

using stationtest::waitFor;
using testsupport::PrivateSoundServer;

struct Row {
    const char* name;
    // What happens to the server that plays, and what then lets sound play again.
    bool (*strike)(PrivateSoundServer& server);
    bool (*heal)(PrivateSoundServer& server);
    const char* reason;
};

const Row kRows[] = {
    {"hangs_until_it_resumes",   [](PrivateSoundServer& server) { return server.pauseNewest(); },
     [](PrivateSoundServer& server) { return server.resumeNewest(); },
     "The sound server stopped answering."                                                                                                                                     },
    {"dies_and_another_answers",
     [](PrivateSoundServer& server) {
         const bool started = server.start();
         server.killFirst();
         return started;
     },                                                                                           [](PrivateSoundServer&) { return true; }, "The audio output stopped working."},
};

TEST(ListenerServerLoss, SoundThatStopsWhileItPlaysIsToldAndComesBack) {
    stationtest::app();
    SONDRELIX_REQUIRE_CONDITION(PrivateSoundServer::installed(),
                                "pulseaudio and pactl are not installed");
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // A folder of this run's own: another run of the test keeps its servers.
        QTemporaryDir place(QDir::tempPath() + QStringLiteral("/sound-XXXXXX"));
        ASSERT_TRUE(place.isValid());
        PrivateSoundServer server(place.path());
        server.becomeTheClientsServer();
        ASSERT_TRUE(server.start());

        fakestation::FakeStation station;
        testsupport::TempDir dir;
        PreferenceStore preferences(QString::fromStdString(dir.file("preferences.json")));
        RemoteListener::Setup setup;
        setup.preferences = &preferences;
        setup.recordingsFolder = QString::fromStdString(dir.path());
        RemoteListener listener(stationtest::paired(station), 145'500'000.0, DemodMode::nfm, setup);
        listener.start();
        ASSERT_TRUE(waitFor([&] { return listener.output().hasPlayed(); }, 20000));
        ASSERT_TRUE(waitFor([&] { return server.playingStreams() == 1; }, 20000));
        ASSERT_EQ(listener.state(), RemoteListenerState::listening());
        EXPECT_FALSE(listener.audioFailure().has_value());

        ASSERT_TRUE(row.strike(server));
        testsupport::MainThreadGaps gaps;
        ASSERT_TRUE(waitFor([&] { return listener.audioFailure().has_value(); }, 20000));
        EXPECT_EQ(*listener.audioFailure(), QString::fromUtf8(row.reason));
        EXPECT_EQ(listener.state(), RemoteListenerState::listening());
        // A retry that finds no sound yet says the same.
        const uint64_t lostRun = listener.output().run();
        ASSERT_TRUE(waitFor([&] { return listener.output().run() > lostRun; }, 20000));
        gaps.stop();
        EXPECT_LT(gaps.longestMs(), testsupport::MainThreadGaps::kBoundMs);

        ASSERT_TRUE(row.heal(server));
        ASSERT_TRUE(waitFor([&] { return !listener.audioFailure().has_value(); }, 30000))
            << listener.audioFailure()->toStdString();
        EXPECT_TRUE(waitFor([&] { return server.playingStreams() == 1; }, 20000));
        listener.stop();
    }
}

}  // namespace

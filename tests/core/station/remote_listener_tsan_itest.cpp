// SPDX-License-Identifier: MIT
// The listener's two threads at work together, for ThreadSanitizer: the stream thread cutting
// frames, decoding audio, pushing waterfall rows and writing I/Q while the main thread changes
// the volume, reads the waterfall picture and its new rows, retunes, records and stops; the station
// vanishing and coming back; listeners torn down in the middle of all of it.
#include <gtest/gtest.h>

#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/signal/audio_output.h"
#include "core/station/remote_listener.h"
#include "scoped_env.h"
#include "station_fake_helpers.h"
#include "station_test_support.h"

namespace {

using stationtest::waitFor;

class ListenerThreads : public ::testing::Test {
protected:
    void SetUp() override { stationtest::app(); }

    std::unique_ptr<RemoteListener> make() {
        RemoteListener::Setup setup;
        setup.timing = StationTiming().scaled(0.05);
        setup.audioBackend = [] { return std::make_unique<NullAudioBackend>(); };
        setup.recordingsFolder = QString::fromStdString(dir.path());
        setup.preferences = &preferences;
        return std::make_unique<RemoteListener>(stationtest::paired(station), 145'500'000.0,
                                                DemodMode::nfm, setup);
    }

    testsupport::TempDir dir;
    PreferenceStore preferences{QString::fromStdString(dir.file("preferences.json"))};
    fakestation::FakeStation station;
};

TEST_F(ListenerThreads, BothSidesBusyAtOnce) {
    auto listener = make();
    listener->start();
    ASSERT_TRUE(waitFor([&] { return listener->outputStarted(); }, 10000));
    listener->recordIQ(RemoteIQKind::Wide);
    std::vector<float> block(960);
    auto* audio = &listener->output();
    std::optional<RemoteListener::WaterfallMark> rows;
    for (int round = 0; round < 40; ++round) {
        listener->setVolume(0.1 * (round % 10));
        (void)listener->waterfallImage();
        rows = listener->waterfallRowsSince(rows).mark;
        audio->render(block.data(), block.size());  // as the device would, between pushes
        if (round % 10 == 5) {
            listener->tune(145'500'000.0 + 1000.0 * round, std::nullopt, std::nullopt);
            listener->recordIQ(RemoteIQKind::Narrow);
        }
        stationtest::spin(20);
    }
    // Gone and back: the stream thread reconnects while the main thread keeps reading.
    station.stop();
    stationtest::spin(100);
    station.start();
    ASSERT_TRUE(waitFor(
        [&] {
            (void)listener->waterfallImage();
            return listener->state().isListening();
        },
        10000));
    listener->stopIQ();
    ASSERT_TRUE(waitFor([&] { return listener->iqSaved().has_value(); }));
    listener->stop();
    listener.reset();  // joins the stream thread with frames still arriving
}

TEST_F(ListenerThreads, TornDownAtEveryStage) {
    for (int delayMs : {0, 1, 5, 20, 60}) {
        SCOPED_TRACE(delayMs);
        auto listener = make();
        listener->start();
        listener->recordIQ(RemoteIQKind::Narrow);
        stationtest::spin(delayMs);
        if (delayMs % 2 == 0) {
            listener->stop();
        }
        listener.reset();
    }
}

}  // namespace

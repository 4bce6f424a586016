// SPDX-License-Identifier: MIT
// What belongs to one run of an activity and must not leak into the next or be overridden from
// outside: the clock calibration's pilot measurement, the aircraft watch's fixed gain, the scan's
// own gain and the count of samples lost.
#include <functional>

#include <gtest/gtest.h>

#include "core/engine/dsp_worker.h"
#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "msi_emulator.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {

using RadioEngineRun = EngineTest;

// The measurement compares the pilot's phase over time against the correction in force when it
// began: a restarted stream jumps in phase, and a changed correction changes the base.
TEST_F(RadioEngineRun, PilotMeasurementStartsOverAfterARestartOrANewCorrection) {
    if (kBelowRealTime) {
        GTEST_SKIP() << "needs the signal chain at real-time speed";
    }
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    struct Row {
        const char* name;
        std::function<void(RadioEngine&)> change;
    };
    const Row rows[] = {
        {"stop_then_listen",
         [](RadioEngine& e) {
             e.stop();
             e.listen();
         }                                                                   },
        {"correction_typed",  [](RadioEngine& e) { e.setPpm(e.ppm() + 1.0); }},
        {"correction_capped", [](RadioEngine& e) { e.setPpm(1e6); }          },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The poll timer starts a measurement on the station; wait until it has some pilot.
        ASSERT_TRUE(waitUntil([&] {
            auto result = internals().dsp().pilotResult();
            return result && result->seconds > 1.5;
        }));
        row.change(*engine);
        ASSERT_EQ(engine->activity(), Activity::listening);
        internals().pollNow();
        auto result = internals().dsp().pilotResult();
        EXPECT_FALSE(result && result->seconds > 1.0);
    }
    EXPECT_EQ(engine->ppm(), 200.0);
    engine->stop();
}

TEST_F(RadioEngineRun, AircraftWatchKeepsItsOwnGain) {
    addReceiver();
    makeEngine();
    engine->startAircraft();
    ASSERT_EQ(engine->activity(), Activity::tracking);
    ASSERT_NE(internals().device(), nullptr);
    EXPECT_EQ(msi_get_gain(internals().device()), 80);

    engine->setAutoGain(false);
    engine->setGain(20.0);
    EXPECT_EQ(msi_get_gain(internals().device()), 80);
    engine->setAutoGain(true);
    EXPECT_EQ(msi_get_agc(internals().device()), 0);
    EXPECT_EQ(msi_get_gain(internals().device()), 80);

    // Listening afterwards takes the settings given meanwhile.
    engine->setAutoGain(false);
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    EXPECT_EQ(msi_get_gain(internals().device()), 20);
    engine->stop();
}

// With automatic gain a scan runs at its own gain, whatever listening left (a quiet channel takes
// the automatic gain past 90 dB); set by hand, at the person's, also when that changes while the
// scan runs. The person's gain stays for listening to start from.
TEST_F(RadioEngineRun, ScanRunsAtItsOwnGainOnlyWithAutomaticGain) {
    struct Row {
        const char* name;
        bool autoGain;
        double gain;
        int scanning;  // the receiver's gain while the scan runs
        int switched;  // and once automatic gain is switched over
    };
    const Row rows[] = {
        {"automatic",   true,  95.0, RadioEngine::kScanGainDb, 95                      },
        {"set_by_hand", false, 45.0, 45,                       RadioEngine::kScanGainDb},
    };
    addReceiver();
    makeEngine();
    engine->setScanPresetIDs({QStringLiteral("air")});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine->setAutoGain(row.autoGain);
        engine->setGain(row.gain);
        engine->startScan();
        ASSERT_EQ(engine->activity(), Activity::scanning);
        ASSERT_NE(internals().device(), nullptr);
        EXPECT_EQ(msi_get_gain(internals().device()), row.scanning);
        EXPECT_EQ(msi_get_agc(internals().device()), 0);
        engine->setAutoGain(!row.autoGain);
        EXPECT_EQ(msi_get_gain(internals().device()), row.switched);
        engine->setAutoGain(row.autoGain);
        EXPECT_EQ(engine->gain(), row.gain);

        engine->listen();
        ASSERT_EQ(engine->activity(), Activity::listening);
        EXPECT_EQ(msi_get_agc(internals().device()), row.autoGain ? 1 : 0);
        if (!row.autoGain) {
            EXPECT_EQ(msi_get_gain(internals().device()), 45);
        }
        engine->stop();
    }
}

}  // namespace

// The sample ring is 128 MiB in the program: it is made by the first activity that streams, so
// start-up and a session that never tunes in don't pay for it. Every kind of run must find it
// made before its producer and consumer start.
TEST_F(RadioEngineRun, SampleRingIsMadeByTheFirstRunThatStreams) {
    struct Row {
        const char* name;
        std::function<void(RadioEngine&)> start;
        Activity running;
    };
    const Row rows[] = {
        {"listen",   [](RadioEngine& e) { e.listen(); },        Activity::listening},
        {"scan",     [](RadioEngine& e) { e.startScan(); },     Activity::scanning },
        {"aircraft", [](RadioEngine& e) { e.startAircraft(); }, Activity::tracking },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::reset();
        addReceiver();
        makeEngine();
        engine->setFrequency(145'500'000.0);
        engine->setVolume(0.5);
        EXPECT_FALSE(engine->hasSampleRing());
        row.start(*engine);
        ASSERT_EQ(engine->activity(), row.running);
        EXPECT_TRUE(engine->hasSampleRing());
        engine->stop();
        EXPECT_TRUE(engine->hasSampleRing());
        engine.reset();
    }
}

namespace {

// Runs the main thread's tasks and polls the engine until `done` holds.
bool pollUntil(RadioEngine& engine, const std::function<bool()>& done) {
    return waitUntil([&] {
        RadioEngineTestAccess(engine).pollNow();
        return done();
    });
}

}  // namespace

// The bar's "samples dropped" is the run's own: it grows across a restart of the stream (whose
// driver counters begin again from 0), and neither the next run of any kind nor a replay starts
// with what an earlier run lost.
TEST_F(RadioEngineRun, LostSamplesAreCountedForTheWholeRunAndOnlyForIt) {
    struct Row {
        const char* name;
        std::function<void(RadioEngine&)> start;
        Activity running;
    };
    const Row rows[] = {
        {"listen",   [](RadioEngine& e) { e.listen(); },        Activity::listening},
        {"scan",     [](RadioEngine& e) { e.startScan(); },     Activity::scanning },
        {"aircraft", [](RadioEngine& e) { e.startAircraft(); }, Activity::tracking },
    };
    const QString replay =
        writeSigmf(AppPaths::support(), QStringLiteral("lost"), 2'400'000.0, 145'000'000.0, 0.2);
    const int id = addReceiver();
    makeEngine();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.start(*engine);
        ASSERT_EQ(engine->activity(), row.running);
        msi_device_t* device = internals().device();
        ASSERT_NE(device, nullptr);
        // Blocks go missing once the stream is in step (a jump while it starts only delays that).
        ASSERT_TRUE(pollUntil(*engine, [&] { return engine->stats().samples > 0; }));
        msiemu::skipBlocks(id, 10);
        ASSERT_TRUE(pollUntil(*engine, [&] { return engine->stats().samples_lost > 0; }));
        const uint64_t before = engine->stats().samples_lost;

        // The receiver stops sending until the driver restarts the stream.
        ASSERT_EQ(msi_set_watchdog(device, 300, 50), MSI_OK);
        msiemu::stall(id, true);
        ASSERT_TRUE(pollUntil(*engine, [&] { return engine->stats().restarts > 0; }));
        EXPECT_GE(engine->stats().samples_lost, before);
        msiemu::skipBlocks(id, 5);
        msi_stats_t driver{};
        ASSERT_TRUE(waitUntil([&] {
            msi_get_stats(device, &driver);
            return driver.samples_lost > 0;
        }));
        internals().pollNow();
        EXPECT_GE(engine->stats().samples_lost, before + driver.samples_lost);
        engine->stop();

        row.start(*engine);
        ASSERT_EQ(engine->activity(), row.running);
        EXPECT_EQ(engine->stats().samples_lost, 0u);
        engine->stop();
        ASSERT_TRUE(engine->openIQFile(replay) == std::nullopt);
        ASSERT_EQ(engine->activity(), Activity::replaying);
        EXPECT_EQ(engine->stats().samples_lost, 0u);
        engine->stop();
    }
}

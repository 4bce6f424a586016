// SPDX-License-Identifier: MIT
// What belongs to one run of an activity and must not leak into the next or be overridden from
// outside: the clock calibration's pilot measurement and the aircraft watch's fixed gain.
#include <functional>

#include <gtest/gtest.h>

#include "core/engine/dsp_worker.h"
#include "core/engine/radio_engine.h"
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

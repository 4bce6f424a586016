// SPDX-License-Identifier: MIT
// Where the demodulator sits on the first blocks of a run whose frequency was set while no DSP
// thread ran (restored settings, an idle tune). A second broadcast with another RDS name stands
// where a channel offset worked out against the idle centre would land, so hearing the wrong
// station shows as the wrong name.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/engine/dsp_worker.h"
#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "core/radio/radio_settings.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {

using RadioEngineRetune = EngineTest;

enum class Start { listen, stepThenListen, replayAfterTune };

// Starts the run the way a user would from the restored settings.
void start(RadioEngine& engine, Start how) {
    switch (how) {
        case Start::listen:
            engine.listen();
            return;
        case Start::stepThenListen:
            engine.step(-5);
            engine.listen();
            return;
        case Start::replayAfterTune: {
            engine.setFrequency(104'100'000.0);
            engine.setReplayLoops(true);
            QString meta = writeSigmf(AppPaths::support(), QStringLiteral("two stations"),
                                      960'000.0, 103'800'000.0, 2.0,
                                      {
                                          {300'000.0,  "CITY FM" },
                                          {-200'000.0, "OTHER FM"}
            });
            EXPECT_EQ(engine.openIQFile(meta), std::nullopt);
            return;
        }
    }
}

TEST_F(RadioEngineRetune, FirstBlocksDemodulateTheWantedStation) {
    struct Row {
        const char* name;
        double savedRate;  // the restored view width
        Start how;
        double wanted;  // "CITY FM" broadcasts here
        double stale;   // "OTHER FM": the idle centre's offset applied to the run's centre
    };
    const Row rows[] = {
  // Restored at start-up against the 2.4 MHz centre 104.3 MHz; the run is 12 MHz wide,
  // centred 101.9 MHz.
        {"saved_width",            12'000'000.0, Start::listen,          104'900'000.0, 102'500'000.0},
 // Idle: 104.4 MHz holds the centre 104.3 MHz; listening centres 103.8 MHz.
        {"idle_step_then_listen",  2'400'000.0,  Start::stepThenListen,  104'400'000.0, 103'900'000.0},
 // Idle: 104.1 MHz holds the centre 104.3 MHz; the file, centred 103.8 MHz, already holds
  // 104.1 MHz, so the replay does not tune.
        {"replay_after_idle_tune", 2'400'000.0,  Start::replayAfterTune, 104'100'000.0,
         103'600'000.0                                                                               },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::reset();
        msiemu::Scene scene;
        scene.sources.push_back(broadcast(row.wanted, "CITY FM", -60.0));
        scene.sources.push_back(broadcast(row.stale, "OTHER FM", -60.0));
        addReceiver(scene);
        Settings saved;
        saved.frequency = 104'900'000.0;
        saved.mode = DemodMode::wfm;
        saved.bandwidth = 180'000.0;
        saved.gain = 40;
        saved.volume = 0.5;
        saved.sampleRate = row.savedRate;
        ASSERT_TRUE(saved.save());
        makeEngine();

        start(*engine, row.how);
        ASSERT_TRUE(engine->activity() == Activity::listening
                    || engine->activity() == Activity::replaying);
        EXPECT_EQ(engine->frequency(), row.wanted);
        quint64 revision = engine->waterfallRevision();
        ASSERT_TRUE(waitUntil([&] { return engine->waterfallRevision() >= revision + 2; }));
        EXPECT_EQ(internals().dsp().currentOffset(),
                  engine->frequency() - engine->centerFrequency());
        ASSERT_TRUE(waitUntil([&] { return engine->rds().stationName.has_value(); }, 15'000));
        EXPECT_EQ(*engine->rds().stationName, QStringLiteral("CITY FM"));
        engine->stop();
        engine.reset();
        EXPECT_EQ(msiemu::misuses(), 0);
    }
}

}  // namespace

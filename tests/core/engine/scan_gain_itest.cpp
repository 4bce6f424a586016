// SPDX-License-Identifier: MIT
// The receiver gain of a scan, through the real engine, driver and scanner on the emulated
// receiver. Scans of the demo scene's FM band and airband after the listening gain climbed far
// above what the scene's strong stations take (listened to on a quiet airband channel until the
// automatic gain passed 90 dB, or such a gain saved from an earlier session): with automatic gain
// the scan runs at a gain of its own, so the log holds exactly the scene's transmitters, and the
// person's gain is left as listening had it.
#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <string>

#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/notifier.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/presets.h"
#include "core/radio/radio_settings.h"
#include "core/scanner/activity_log.h"
#include "msi_emulator.h"
#include "radio_engine_fixture.h"
#include "scene_frequencies.h"

using namespace enginetest;

namespace {

const std::string kScene = std::string(SONDRELIX_SCENES_DIR) + "/demo.scene";

std::function<bool(double)> inBand(const QString& id) {
    return [preset = Presets::byID(id)](double f) { return preset->contains(f); };
}

std::set<double> minus(const std::set<double>& a, const std::set<double>& b) {
    std::set<double> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

class Silent : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

std::unique_ptr<RadioEngine> makeEngine() {
    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    env.ringFloats = kTestRingFloats;
    return std::make_unique<RadioEngine>(std::move(env));
}

struct Row {
    const char* name;
    // Runs before the engine is made (the settings it starts from).
    std::function<void()> settle;
    // Runs with the engine made and the scene on the air, before the scan.
    std::function<void(RadioEngine&)> before;
};

const Row kRows[] = {
    {"after_listening_on_a_quiet_airband_channel",   [] {},
     [](RadioEngine& engine) {
         // The automatic gain climbs over the channel's noise in steps of up to 6 dB every
         // quarter second.
         engine.listen(124'225'000.0, QStringLiteral("air"), DemodMode::am);
         ASSERT_EQ(engine.activity(), Activity::listening);
         ASSERT_TRUE(waitUntil([&] { return engine.gain() > 90; }, 30'000)) << engine.gain();
     }       },
    {"with_a_high_gain_saved_and_automatic_gain_on",
     [] {
         Settings saved;
         saved.gain = 95;
         saved.autoGain = true;
         ASSERT_TRUE(saved.save());
     },                                                     [](RadioEngine& engine) {
         ASSERT_EQ(engine.gain(), 95);
         ASSERT_TRUE(engine.autoGain());
     }},
};

TEST(ScanGain, AfterAHighListeningGainTheLogHoldsExactlyTheScene) {
    app();
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneFile(kScene, &file, &error)) << error;
    const std::set<double> stations =
        testsupport::sceneTransmitters(kScene, inBand(QStringLiteral("fm")));
    const std::set<double> airband =
        testsupport::sceneTransmitters(kScene, inBand(QStringLiteral("air")));
    ASSERT_EQ(stations.size(), 7u);
    ASSERT_EQ(airband.size(), 3u);

    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        QFile::remove(Settings::filePath());
        ASSERT_NO_FATAL_FAILURE(row.settle());
        const std::vector<int> ids = msiemu::applySceneFile(file);
        ASSERT_EQ(ids.size(), 1u);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ActivityLog log(folder.filePath(QStringLiteral("activity.json")), {},
                        std::make_unique<Silent>());
        double gain = 0;
        {
            std::unique_ptr<RadioEngine> engine = makeEngine();
            engine->setActivityLog(&log);
            ASSERT_NO_FATAL_FAILURE(row.before(*engine));
            gain = engine->gain();

            engine->setScanPresetIDs({QStringLiteral("fm"), QStringLiteral("air")});
            engine->startScan();
            ASSERT_EQ(engine->activity(), Activity::scanning);
            EXPECT_EQ(msiemu::state(ids[0]).gainDb, RadioEngine::kScanGainDb);
            // Every airband channel of the scene transmits at least twice in 45 s of scene time
            // (the longest mean cycle is 15 s). Sweeps are counted rather than timed: on a loaded
            // machine they take longer, and the scene's time with them.
            const double from = msiemu::sceneSeconds(ids[0]);
            const bool done = waitUntil(
                [&] {
                    return engine->scanSweeps() >= 60
                           && msiemu::sceneSeconds(ids[0]) - from >= 45.0;
                },
                280'000);
            engine->stopScan();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            ASSERT_TRUE(done) << engine->scanSweeps() << " sweeps";
            std::printf("%s: %d sweeps, gain %.0f dB\n", row.name, engine->scanSweeps(), gain);

            EXPECT_FALSE(engine->scanOverloaded());
            // The person's gain is what listening left, for listening to carry on from.
            EXPECT_EQ(engine->gain(), gain);
            EXPECT_TRUE(engine->autoGain());
            engine->setActivityLog(nullptr);
        }
        const std::optional<Settings> saved = Settings::load();
        ASSERT_TRUE(saved.has_value());
        EXPECT_EQ(saved->gain, gain);

        std::set<double> loggedStations;
        for (const auto& [f, station] : log.stations()) {
            loggedStations.insert(f);
        }
        std::set<double> loggedAirband;
        for (const auto& [f, channel] : log.channels()) {
            if (channel.presetID == QStringLiteral("air")) {
                loggedAirband.insert(f);
            }
        }
        EXPECT_EQ(log.channels().size(), loggedAirband.size());
        EXPECT_TRUE(minus(loggedStations, stations).empty())
            << "stations in the log that are not on the air:"
            << testsupport::listedMHz(minus(loggedStations, stations));
        EXPECT_TRUE(minus(stations, loggedStations).empty())
            << "stations on the air the log does not hold:"
            << testsupport::listedMHz(minus(stations, loggedStations));
        EXPECT_TRUE(minus(loggedAirband, airband).empty())
            << "channels in the log that are not on the air:"
            << testsupport::listedMHz(minus(loggedAirband, airband));
        EXPECT_TRUE(minus(airband, loggedAirband).empty())
            << "channels on the air the log does not hold:"
            << testsupport::listedMHz(minus(airband, loggedAirband));
    }
    EXPECT_EQ(msiemu::misuses(), 0);
}

// The overload scene clips the receiver at the scan's gain: the scan says so, once, and the next
// scan starts without it until it clips again.
TEST(ScanGain, AClippingReceiverIsToldOncePerScan) {
    app();
    QFile::remove(Settings::filePath());
    std::string error;
    ASSERT_TRUE(
        msiemu::loadSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/overload.scene", &error))
        << error;
    std::unique_ptr<RadioEngine> engine = makeEngine();
    engine->setScanPresetIDs({QStringLiteral("fm")});
    int told = 0;
    QObject::connect(engine.get(), &RadioEngine::scanOverloadedChanged,
                     [&] { told += engine->scanOverloaded() ? 1 : 0; });
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        engine->startScan();
        ASSERT_EQ(engine->activity(), Activity::scanning);
        EXPECT_FALSE(engine->scanOverloaded());
        const int from = engine->scanSweeps();
        ASSERT_TRUE(waitUntil([&] { return engine->scanSweeps() >= from + 4; }, 120'000));
        EXPECT_TRUE(engine->scanOverloaded());
        EXPECT_EQ(told, run);
        engine->stopScan();
    }
    EXPECT_EQ(msiemu::misuses(), 0);
}

}  // namespace

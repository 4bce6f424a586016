// SPDX-License-Identifier: MIT
// The shipped demo scene through the real engine on the emulated receiver: the broadcast at
// 104.9 MHz names itself over RDS, the aircraft watch places every scripted aircraft where it
// flies, and a scan of the walkie-talkie band finds the keyed voice channel and the digital
// carrier.
#include <cmath>
#include <map>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "msi_emulator.h"
#include "radio_engine_fixture.h"
#include "radio_engine_test_access.h"

using namespace enginetest;

namespace {

class DemoScene : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        QFile::remove(Settings::filePath());
        std::string error;
        ASSERT_TRUE(msiemu::parseSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/demo.scene", &file,
                                           &error))
            << error;
        ids = msiemu::applySceneFile(file);
        ASSERT_EQ(ids.size(), 1u);
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        engine = std::make_unique<RadioEngine>(std::move(env));
    }
    void TearDown() override {
        engine.reset();
        EXPECT_EQ(msiemu::misuses(), 0);
    }

    msiemu::SceneFile file;
    std::vector<int> ids;
    std::unique_ptr<RadioEngine> engine;
};

TEST_F(DemoScene, TheStationAt1049NamesItself) {
    engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
    ASSERT_EQ(engine->activity(), Activity::listening);
    EXPECT_TRUE(waitUntil([&] { return engine->rds().radioText.has_value(); }, 20'000));
    ASSERT_TRUE(engine->rds().stationName.has_value());
    EXPECT_EQ(*engine->rds().stationName, QStringLiteral("SKYLARK"));
    EXPECT_EQ(engine->rds().radioText.value_or(QString()),
              QStringLiteral("Skylark 104.9 - music all day on the demo band"));
    EXPECT_TRUE(engine->rds().trafficProgram);
    engine->stop();
}

TEST_F(DemoScene, AircraftWatchPlacesEveryAircraftWhereItFlies) {
    const std::vector<msiemu::Flight>& flights = file.devices[0].aircraft;
    auto find = [&](uint32_t icao) -> const Aircraft* {
        for (const Aircraft& a : engine->aircraft()) {
            if (a.icao == icao) {
                return &a;
            }
        }
        return nullptr;
    };
    engine->startAircraft();
    ASSERT_EQ(engine->activity(), Activity::tracking);
    // Identification comes every five seconds; positions twice a second.
    const bool allKnown = waitUntil(
        [&] {
            for (const msiemu::Flight& f : flights) {
                const Aircraft* a = find(f.icao);
                if (a == nullptr || !a->callsign || !a->hasPosition()) {
                    return false;
                }
            }
            return true;
        },
        20'000);
    ASSERT_TRUE(allKnown) << engine->aircraft().size() << " aircraft, "
                          << engine->aircraftMessages() << " messages";
    std::map<uint32_t, size_t> firstTrail;
    for (const msiemu::Flight& f : flights) {
        firstTrail[f.icao] = find(f.icao)->trail.size();
    }
    // The slowest flies 105 kt: a new trail point (0.2 km on) every 4 s or so.
    EXPECT_TRUE(waitUntil(
        [&] {
            for (const msiemu::Flight& f : flights) {
                if (find(f.icao)->trail.size() <= firstTrail[f.icao]) {
                    return false;
                }
            }
            return true;
        },
        15'000));
    RadioEngineTestAccess(*engine).pollNow();
    const double now = msiemu::sceneSeconds(ids[0]);
    for (const msiemu::Flight& f : flights) {
        SCOPED_TRACE(f.callsign);
        const Aircraft* a = find(f.icao);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(a->callsign.value_or(QString()), QString::fromStdString(f.callsign));
        const msiemu::FlightFix fix = msiemu::flightAt(f, now);
        EXPECT_NEAR(*a->latitude, fix.latDeg, 0.01);
        EXPECT_NEAR(*a->longitude, fix.lonDeg, 0.01);
        ASSERT_TRUE(a->altitude.has_value());
        EXPECT_NEAR(*a->altitude, fix.altitudeFt, 100.0);
        EXPECT_GT(a->trail.size(), firstTrail[f.icao]);
        EXPECT_NEAR(a->trail.back().lat, *a->latitude, 0.01);
    }
    engine->stopAircraft();
}

TEST_F(DemoScene, ScanFindsTheKeyedVoiceChannelAndTheDigitalCarrier) {
    // The default plan (broadcast, airband, marine, walkie-talkies, business radio, 2 m): about
    // twenty hops, so a sweep takes a good part of a second as on a real receiver. (With the
    // walkie-talkie band alone a sweep takes 20 ms, a four-second transmission fills the last
    // ten sweeps, and a pause in the talk at a sweep's end gets the channel marked as a steady
    // narrow carrier.)
    engine->startScan();
    ASSERT_EQ(engine->activity(), Activity::scanning);
    auto signalAt = [&](double hz) -> const ActiveSignal* {
        for (const ActiveSignal& s : engine->scanSignals()) {
            if (std::fabs(s.frequency - hz) < 1.0) {
                return &s;
            }
        }
        return nullptr;
    };
    // Channel 3 keys on for a second or two in every eight, a few sweeps at a time; the carrier
    // needs six sweeps of history.
    const bool found = waitUntil(
        [&] {
            const ActiveSignal* voice = signalAt(446'031'250.0);
            const ActiveSignal* data = signalAt(446'156'250.0);
            return voice != nullptr && voice->confirmed() && voice->mode == DemodMode::nfm
                   && data != nullptr && data->isLikelyDigital();
        },
        30'000);
    const ActiveSignal* voice = signalAt(446'031'250.0);
    const ActiveSignal* data = signalAt(446'156'250.0);
    ASSERT_TRUE(found) << "voice " << (voice ? voice->bandwidth : -1.0) << " Hz, data "
                       << (data ? data->bandwidth : -1.0) << " Hz after " << engine->scanSweeps()
                       << " sweeps";
    EXPECT_FALSE(voice->isInterference);
    EXPECT_FALSE(voice->isLikelyDigital());
    EXPECT_EQ(voice->mode.friendlyName(), QStringLiteral("Voice FM"));
    EXPECT_NE(data->mode, DemodMode::wfm);
    EXPECT_GE(data->bandwidth, 16'000.0);
    EXPECT_LE(data->bandwidth, 30'000.0);
    engine->stopScan();
}

}  // namespace

// SPDX-License-Identifier: MIT
// The clock calibration end to end: a receiver whose crystal runs 2 ppm fast hears a stereo
// broadcast; after 15 s of pilot the engine corrects the receiver and records the calibration.
// Takes about 17 s of real time, so it carries the `long` label.
#include <memory>

#include <QFile>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "msi_emulator.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

TEST(RadioEngineCalibration, FastCrystalIsCorrectedFromThePilot) {
    app();
    msiemu::reset();
    QFile::remove(Settings::filePath());
    msiemu::Scene scene;
    scene.clockErrorPpm = 2.0;
    scene.sources.push_back(broadcast(104'900'000.0, "CITY FM", -60.0));
    scene.sources.push_back(msiemu::makeNoise(-110.0));
    int id = msiemu::addDevice({.bus = 1, .address = 4, .ports = {2}});
    msiemu::setScene(id, scene);

    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    env.ringFloats = kTestRingFloats;
    auto engine = std::make_unique<RadioEngine>(std::move(env));
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    ASSERT_TRUE(waitUntil([&] { return engine->lastCalibration().has_value(); }, 40'000));
    EXPECT_NEAR(engine->ppm(), 2.0, 0.2);
    EXPECT_EQ(engine->lastCalibration()->ppm, engine->ppm());
    EXPECT_EQ(engine->lastCalibration()->frequency, 104'900'000.0);
    auto saved = Settings::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->ppm, engine->ppm());
    ASSERT_TRUE(saved->calibration.has_value());
    engine.reset();
    EXPECT_EQ(msiemu::misuses(), 0);
}

// SPDX-License-Identifier: MIT
// An empty airband channel on the demo scene through the real engine on the emulated receiver,
// with automatic gain: the channel 600 kHz away keys on and off, the gain steps after it, and the
// empty channel must never read as a signal.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include <QCoreApplication>
#include <QFile>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "msi_emulator.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {

TEST(EmptyChannel, NeverReadsAsASignalWhileTheGainFollowsItsNeighbour) {
    if (kBelowRealTime) {
        GTEST_SKIP() << "the gain steps and the frames they reach need the chain in real time";
    }
    app();
    msiemu::reset();
    QFile::remove(Settings::filePath());
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(
        msiemu::parseSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/demo.scene", &file, &error))
        << error;
    const std::vector<int> ids = msiemu::applySceneFile(file);
    ASSERT_EQ(ids.size(), 1u);
    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    env.ringFloats = kTestRingFloats;
    auto engine = std::make_unique<RadioEngine>(std::move(env));

    // Nothing transmits on 118.1 MHz; the scene keys 118.7 MHz for 3 s in every 10.
    engine->listen(118'100'000.0, QStringLiteral("air"), DemodMode::am);
    ASSERT_EQ(engine->activity(), Activity::listening);
    ASSERT_TRUE(engine->autoGain());

    int frames = 0;
    int loud = 0;
    float worstDb = 0.0f;
    double worstAt = 0.0;
    std::set<double> gains;
    QObject::connect(engine.get(), &RadioEngine::waterfallRevisionChanged, engine.get(), [&] {
        ++frames;
        gains.insert(engine->gain());
        const float snr = engine->channelSNR();
        if (snr >= 6.0f) {
            ++loud;
        }
        if (snr > worstDb) {
            worstDb = snr;
            worstAt = msiemu::sceneSeconds(ids[0]);
        }
    });
    const double start = msiemu::sceneSeconds(ids[0]);
    waitUntil([&] { return msiemu::sceneSeconds(ids[0]) - start >= 60.0; }, 150'000);
    engine->stop();

    std::printf("%d frames in 60 s, %zu gains; worst %.1f dB at %.2f s of the scene\n", frames,
                gains.size(), static_cast<double>(worstDb), worstAt);
    // About 25 frames a second; the neighbour keys six times, and the gain follows.
    EXPECT_GT(frames, 600);
    EXPECT_GE(gains.size(), 2u);
    EXPECT_EQ(loud, 0) << "worst " << worstDb << " dB at " << worstAt << " s";
    EXPECT_EQ(msiemu::misuses(), 0);
}

}  // namespace

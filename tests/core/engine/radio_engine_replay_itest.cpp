// SPDX-License-Identifier: MIT
// Replays on the real DSP chain and file feeder: recordings made outside the tuner's range,
// reports of an earlier replay arriving late, a replay without sound, and the end of a replay.
#include <cmath>
#include <vector>

#include <QCoreApplication>
#include <QThread>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {

using RadioEngineReplay = EngineTest;

// Other programs record Wi-Fi, microwave links and whatever their own receivers reach; such a
// file still plays, at its own centre, and the channel stays inside it even where the file and
// the tuner's 150 kHz .. 2 GHz have nothing in common.
TEST_F(RadioEngineReplay, FilesCentredOutsideTheTunersRangePlayAtTheirOwnCentre) {
    makeEngine();
    FakeLibrary library;
    engine->setLibrary(&library);
    constexpr double kRate = 2'400'000.0;
    constexpr double kReach = 0.45 * kRate;
    struct Row {
        const char* name;
        double centre;
        double channel;  // where the channel lands, a quarter of the width above when it can
    };
    const Row rows[] = {
        {"wifi_2_45_ghz",     2.45e9, 2.45e9 + 600'000.0},
        {"three_ghz",         3e9,    3e9 + 600'000.0   },
        {"zero",              0.0,    600'000.0         },
        {"minus_one_ghz",     -1e9,   -1e9 + 600'000.0  },
        {"absurdly_far_away", 1e300,  1e300             },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString meta =
            writeSigmf(AppPaths::support(), QString::fromLatin1(row.name), kRate, row.centre, 0.3);
        // Twice: the first open lists the file, the second replays the listed entry.
        for (int open = 0; open < 2; ++open) {
            engine->setFrequency(104'900'000.0);
            ASSERT_EQ(engine->openIQFile(meta), std::nullopt);
            ASSERT_EQ(engine->activity(), Activity::replaying);
            EXPECT_EQ(engine->centerFrequency(), row.centre);
            EXPECT_EQ(engine->frequency(), row.channel);
            EXPECT_LE(std::abs(engine->frequency() - row.centre), kReach);
            // A tune beyond the file stops at its edge, also where the edge is beyond 2 GHz.
            engine->stepBy(5'000'000.0);
            EXPECT_EQ(engine->frequency(), row.centre + kReach);
            EXPECT_LE(engine->spurs().size(), 1u);
            engine->stop();
            EXPECT_EQ(engine->status(), QStringLiteral("Replay finished"));
            // Back where the receiver can tune.
            EXPECT_GE(engine->frequency(), 150'000.0);
            EXPECT_LE(engine->frequency(), 2e9);
        }
    }
    EXPECT_EQ(library.items.size(), std::size(rows));
    engine->setLibrary(nullptr);
}

TEST_F(RadioEngineReplay, ReportsOfTheEarlierFileDoNotReachTheNextReplay) {
    makeEngine();
    // Ends at 0.14 s; the next file's reports come every 0.2 s, the first at 0.02 s.
    QString shortFile =
        writeSigmf(AppPaths::support(), QStringLiteral("short"), 2'400'000.0, 100'000'000.0, 0.14);
    QString longFile =
        writeSigmf(AppPaths::support(), QStringLiteral("long"), 2'400'000.0, 100'000'000.0, 1.5);
    ASSERT_EQ(engine->openIQFile(shortFile), std::nullopt);
    ASSERT_EQ(engine->activity(), Activity::replaying);
    // The short file ends while the main thread is busy: its position reports and its finished
    // report wait in the queue when the next replay starts.
    QThread::msleep(500);
    ASSERT_EQ(engine->openIQFile(longFile), std::nullopt);
    ASSERT_EQ(engine->activity(), Activity::replaying);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_EQ(engine->activity(), Activity::replaying);
    EXPECT_EQ(engine->status(), QStringLiteral("Replaying long"));
    EXPECT_NE(engine->replayPosition(), 0.14);
    engine->stop();
}

// A replay that reaches the end of its file leaves nothing live behind: no level on the channel
// and no station on air.
TEST_F(RadioEngineReplay, EndedReplayLeavesNoLevelAndNoStationOnAir) {
    if (kBelowRealTime) {
        GTEST_SKIP() << "needs the signal chain at real-time speed";
    }
    makeEngine();
    const QString meta =
        writeSigmf(AppPaths::support(), QStringLiteral("skylark"), 960'000.0, 100'000'000.0, 2.0,
                   {
                       FileStation{240'000.0, "SKYLARK"}
    });
    // Round and round until the name is in, then on to the end of the file.
    engine->setReplayLoops(true);
    ASSERT_EQ(engine->openIQFile(meta), std::nullopt);
    ASSERT_EQ(engine->activity(), Activity::replaying);
    ASSERT_EQ(engine->frequency(), 100'240'000.0);
    ASSERT_TRUE(waitUntil(
        [&] { return engine->rds().stationName.has_value() && engine->channelSNR() > 12; },
        20'000));
    engine->setReplayLoops(false);
    ASSERT_TRUE(waitUntil([&] { return engine->activity() == Activity::idle; }, 8'000));
    EXPECT_EQ(engine->status(), QStringLiteral("Replay finished"));
    EXPECT_TRUE(engine->rds() == RDSInfo{});
    EXPECT_EQ(engine->channelSNR(), 0.0f);
}

TEST_F(RadioEngineReplay, ReplayWithoutSoundSaysWhy) {
    makeEngine(QStringLiteral("No output device"));
    QString meta =
        writeSigmf(AppPaths::support(), QStringLiteral("quiet"), 2'400'000.0, 100'000'000.0, 1.0);
    ASSERT_EQ(engine->openIQFile(meta), std::nullopt);
    ASSERT_EQ(engine->activity(), Activity::replaying);
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: No output device"));
    internals().pollNow();
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: No output device"));
    engine->stop();
    EXPECT_EQ(engine->status(), QStringLiteral("Replay finished"));
}

// The output going away during a replay: the replay goes on without sound and says so, and takes
// its own status back once the output plays again.
TEST_F(RadioEngineReplay, ReplayWhoseOutputGoesAwaySaysSoUntilItIsBack) {
    makeEngine();
    QString meta =
        writeSigmf(AppPaths::support(), QStringLiteral("lost"), 2'400'000.0, 100'000'000.0, 1.0);
    engine->setReplayLoops(true);
    ASSERT_EQ(engine->openIQFile(meta), std::nullopt);
    ASSERT_EQ(engine->status(), QStringLiteral("Replaying lost"));
    audio->setStartFailure(QStringLiteral("No audio output device is available."));
    ASSERT_TRUE(audio->fail(QStringLiteral("The audio output stopped working.")));
    ASSERT_TRUE(waitUntil([&] { return engine->audioFailure().has_value(); }));
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The audio output stopped working."));
    EXPECT_EQ(engine->activity(), Activity::replaying);
    audio->setStartFailure(QString());
    // Told once the device takes sound.
    ASSERT_TRUE(waitUntil([&] { return audio->isRunning(); }, 15000));
    std::vector<float> out(4800);
    EXPECT_TRUE(audio->pull(out.data(), out.size()));
    ASSERT_TRUE(waitUntil([&] { return !engine->audioFailure().has_value(); }, 15000));
    EXPECT_EQ(engine->status(), QStringLiteral("Replaying lost"));
    engine->stop();
}

}  // namespace

// SPDX-License-Identifier: MIT
// A scan of walkie-talkie channels through the real engine, driver and scanner on the emulated
// receiver, stopped while a transmission is on the air (the scan thread is then in the middle of
// a hop) and started again within the minute. What the activity log and the scanner hold is read
// against the scene's own keying: every call the log counts was on the air while the scan ran,
// no transmission runs on through the stopped time, and no channel has more time on the air than
// the scene gave it while the scan could hear it.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <gtest/gtest.h>

#include "busy_machine.h"
#include "conditions.h"
#include "core/engine/radio_engine.h"
#include "core/platform/notifier.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/transmitter.h"
#include "keying.h"
#include "msi_emulator.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {

// Three walkie-talkie channels: one always on (on the air whenever Stop is pressed) and two that
// key on and off. Levels as in testing/scenes/demo.scene.
struct Channel {
    double frequency;
    double onS;   // 0: always on
    double offS;  // 0: always on
    std::uint64_t seed;
};
const std::vector<Channel> kChannels = {
    {446'056'250, 0, 0, 61},
    {446'093'750, 4, 6, 62},
    {446'131'250, 2, 5, 63},
};

std::string sceneText() {
    std::string text = "receiver bus=1 address=4 ports=2\nnoise level=-125 seed=7\n";
    for (const Channel& c : kChannels) {
        char line[160];
        if (c.offS > 0) {
            std::snprintf(line, sizeof line,
                          "nfm freq=%.0f level=-100 deviation=2500 on=%g off=%g seed=%llu\n",
                          c.frequency, c.onS, c.offS, static_cast<unsigned long long>(c.seed));
        } else {
            std::snprintf(line, sizeof line, "nfm freq=%.0f level=-100 deviation=2500 seed=%llu\n",
                          c.frequency, static_cast<unsigned long long>(c.seed));
        }
        text += line;
    }
    return text;
}

class Silent : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

struct Window {
    double from = 0;  // scene seconds
    double to = 0;
};

// Seconds of [from, to] the channel was keyed within the windows.
double keyedWithin(const Channel& c, const std::vector<Window>& windows) {
    double total = 0;
    for (const Window& w : windows) {
        if (c.offS <= 0) {
            total += w.to - w.from;
            continue;
        }
        const sondrelix::signals::KeyingSchedule keying(c.onS, c.offS, c.seed, 1, 0);
        for (double t = w.from; t < w.to;) {
            const auto span = keying.spanAround(t);
            if (span.start >= w.to) {
                break;
            }
            total += std::min(span.end, w.to) - std::max(span.start, t);
            t = span.end;
        }
    }
    return total;
}

// The transmissions of the channel that were on the air during one of the windows.
int callsWithin(const Channel& c, const std::vector<Window>& windows) {
    if (c.offS <= 0) {
        return static_cast<int>(windows.size());
    }
    const sondrelix::signals::KeyingSchedule keying(c.onS, c.offS, c.seed, 1, 0);
    std::vector<double> starts;
    for (const Window& w : windows) {
        for (double t = w.from; t < w.to;) {
            const auto span = keying.spanAround(t);
            if (span.start >= w.to) {
                break;
            }
            if (std::find(starts.begin(), starts.end(), span.start) == starts.end()) {
                starts.push_back(span.start);
            }
            t = span.end;
        }
    }
    return static_cast<int>(starts.size());
}

// Scans three stretches of 12 s of the scene, paused for 4 s (less than the log's join of a
// transmission) and for 25 s between them, and reads the log against the scene.
void scanWithPauses() {
    app();
    QFile::remove(Settings::filePath());
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneText(sceneText(), "pause", &file, &error)) << error;
    const std::vector<int> ids = msiemu::applySceneFile(file);
    ASSERT_EQ(ids.size(), 1u);
    const int id = ids.front();
    const Timestamp sceneZero = addSeconds(systemNow(), -msiemu::sceneSeconds(id));
    const auto sceneAt = [&](Timestamp t) { return secondsBetween(sceneZero, t); };

    const QString logPath = QDir::home().filePath(QStringLiteral("activity.json"));
    QFile::remove(logPath);
    ActivityLog log(logPath, {}, std::make_unique<Silent>());
    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    env.ringFloats = kTestRingFloats;
    RadioEngine engine(std::move(env));
    engine.setActivityLog(&log);
    struct Detach {
        RadioEngine& engine;
        ~Detach() { engine.setActivityLog(nullptr); }
    } detach{engine};
    engine.setScanPresetIDs({QStringLiteral("pmr")});

    // Sweeps are counted rather than timed; the limits only keep a broken build from hanging.
    // The scan thread is stopped wherever it is: nearly always collecting a hop's samples.
    std::vector<Window> scanned;
    int sweeps = 0;
    const auto scanFor = [&](double seconds) {
        engine.startScan();
        ASSERT_EQ(engine.activity(), Activity::scanning);
        const double from = msiemu::sceneSeconds(id);
        const int sweepsBefore = engine.scanSweeps();
        ASSERT_TRUE(waitUntil(
            [&] {
                return msiemu::sceneSeconds(id) >= from + seconds
                       && engine.scanSweeps() >= sweepsBefore + 20;
            },
            300'000));
        engine.stopScan();
        scanned.push_back(Window{from, msiemu::sceneSeconds(id)});
        sweeps += engine.scanSweeps() - sweepsBefore;
        // The scan thread has ended: every report it handed over is queued, and reaches the log
        // now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    };
    const auto pause = [&](double seconds) {
        const double until = msiemu::sceneSeconds(id) + seconds;
        ASSERT_TRUE(waitUntil([&] { return msiemu::sceneSeconds(id) >= until; }, 300'000));
    };
    scanFor(12);
    pause(4);
    scanFor(12);
    pause(25);
    scanFor(12);
    ASSERT_EQ(scanned.size(), 3u);

    double scannedS = 0;
    for (const Window& w : scanned) {
        std::printf("scanned %.2f .. %.2f s\n", w.from, w.to);
        scannedS += w.to - w.from;
    }
    const double observed = log.scannedSeconds(std::set<QString>{QStringLiteral("pmr")});
    const double sweepS = observed / std::max(sweeps, 1);
    std::printf("%d sweeps, %.1f s observed of %.1f s scanned\n", sweeps, observed, scannedS);
    EXPECT_LE(observed, scannedS) << "the paused time is no observed time";
    EXPECT_GE(observed, 0.8 * scannedS);

    const Window longPause{scanned[1].to, scanned[2].from};
    for (const Channel& c : kChannels) {
        SCOPED_TRACE(c.frequency);
        const auto it = log.channels().find(c.frequency);
        ASSERT_NE(it, log.channels().end());
        const ChannelActivity& a = it->second;
        const int calls = callsWithin(c, scanned);
        const double keyed = keyedWithin(c, scanned);
        std::printf("%.5f MHz: %lld calls (scene %d), on air %.1f s (scene %.1f s)\n",
                    c.frequency / 1e6, static_cast<long long>(a.count), calls, a.totalOnAir(),
                    keyed);
        for (const Transmission& t : a.transmissions) {
            std::printf("   %.2f .. %.2f s, %.2f s on air\n", sceneAt(t.start), sceneAt(t.end),
                        t.onAir);
            // Nothing was heard while the scan was paused for longer than a join.
            EXPECT_FALSE(sceneAt(t.start) < longPause.from && sceneAt(t.end) > longPause.to);
            EXPECT_LE(t.onAir, t.duration() + 2 * sweepS + 0.5);
        }
        EXPECT_EQ(a.count, static_cast<std::int64_t>(a.transmissions.size()));
        EXPECT_GE(a.count, 2) << "one call before the long pause and one after it at least";
        EXPECT_LE(a.count, c.offS > 0 ? calls : 2) << "a call counted twice";
        // Each sighting stands for its sweep: a key-up or key-down within a sweep counts the
        // whole sweep, and at most a sweep before it that could not see the channel.
        EXPECT_LE(a.totalOnAir(), std::min(observed, keyed + calls * 2 * sweepS + 0.5))
            << "time on the air counted for the paused time";
        EXPECT_GE(a.totalOnAir(), 0.6 * keyed);

        // The transmitter book takes each call (or each turn of one the log joins) once, on
        // the sightings' own time.
        std::int64_t turns = 0;
        double bookOnAir = 0;
        for (const Transmitter& t : log.transmitters().on(c.frequency)) {
            std::printf("   transmitter %s: %lld calls, %.1f s on air\n",
                        t.tag.toStdString().c_str(), static_cast<long long>(t.transmissions),
                        t.totalOnAir());
            turns += t.transmissions;
            bookOnAir += t.totalOnAir();
        }
        EXPECT_GE(turns, a.count);
        EXPECT_LE(turns, c.offS > 0 ? calls : 2) << "a call counted twice";
        EXPECT_LE(bookOnAir, a.totalOnAir() + 1e-6);
    }
    EXPECT_EQ(msiemu::misuses(), 0);
}

TEST(ScanPause, StoppedMidHopAndStartedAgainWithinTheMinute) {
    scanWithPauses();
}

// The same beside busy threads at twice the core count, with no real-time policy for the USB
// thread (no-realtime.sh).
TEST(ScanPause, StoppedAndStartedAgainOnABusyMachine) {
    SONDRELIX_REQUIRE_CONDITION(testsupport::realtimeRefused(),
                                "threads may take SCHED_FIFO here: run under no-realtime.sh");
    const testsupport::BusyMachine load(2 * std::max(2u, std::thread::hardware_concurrency()));
    scanWithPauses();
}

}  // namespace

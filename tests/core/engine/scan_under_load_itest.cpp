// SPDX-License-Identifier: MIT
// Short scans of the FM band of the demo scene started from idle, through the real engine, driver
// and scanner on the emulated receiver, while busy threads load every core and the receiver's USB
// thread has no real-time policy to rise above them (no-realtime.sh), as on a person's loaded
// desktop, and the receiver's block counter jumps now and then. After a jump back the driver dates
// blocks from an estimate begun anew on an arrival that a loaded machine makes late, so a settle
// hold can end early and a hop hold samples of the tuning before, which show the stations there
// at its own frequencies, alike in sweep after sweep. The broadcasts listed, in the activity log
// and among the scanner's counted signals, are exactly the scene's stations.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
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
#include "msi_emulator.h"
#include "radio_engine_fixture.h"
#include "scene_frequencies.h"

using namespace enginetest;

namespace {

const std::string kScene = std::string(SONDRELIX_SCENES_DIR) + "/demo.scene";

std::set<double> stationsOf(const std::string& path) {
    std::set<double> out;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string kind, word;
        words >> kind;
        while (kind == "fm" && words >> word) {
            if (word.rfind("freq=", 0) == 0) {
                out.insert(std::stod(word.substr(5)));
            }
        }
    }
    return out;
}

class Silent : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

TEST(ScanUnderLoad, OnlyTheSceneStationsAreListed) {
    SONDRELIX_REQUIRE_CONDITION(testsupport::realtimeRefused(),
                                "threads may take SCHED_FIFO here: run under no-realtime.sh");
    app();
    QFile::remove(Settings::filePath());
    msiemu::SceneFile file;
    std::string error;
    ASSERT_TRUE(msiemu::parseSceneFile(kScene, &file, &error)) << error;
    const std::set<double> stations = stationsOf(kScene);
    ASSERT_EQ(stations.size(), 7u);

    ActivityLog log(QDir::home().filePath(QStringLiteral("activity.json")), {},
                    std::make_unique<Silent>());
    std::set<double> counted;
    {
        const testsupport::BusyMachine load(2 * std::max(2u, std::thread::hardware_concurrency()));
        // Each scan starts afresh from idle, with a new engine and scanner: the first sweeps of
        // a scan are the ones a loaded machine disturbs most.
        constexpr int kScans = 8;
        constexpr int kSweeps = 12;
        for (int scan = 0; scan < kScans; ++scan) {
            SCOPED_TRACE(scan);
            const std::vector<int> ids = msiemu::applySceneFile(file);
            ASSERT_FALSE(ids.empty());
            RadioEngine::Environment env;
            env.audioBackend = std::make_unique<NullAudioBackend>();
            env.startPlugMonitor = false;
            env.ringFloats = kTestRingFloats;
            RadioEngine engine(std::move(env));
            engine.setActivityLog(&log);
            engine.setScanPresetIDs({QStringLiteral("fm")});
            engine.startScan();
            ASSERT_EQ(engine.activity(), Activity::scanning);
            // Sweeps counted rather than timed: how long they take is the machine's business. The
            // limit only keeps a broken build from hanging. After each sweep the receiver's block
            // counter jumps, back or forward, as a bridge's does now and then: the driver then
            // dates blocks from an estimate begun anew on a late arrival, or lost samples.
            int faulted = 0;
            const bool swept = waitUntil(
                [&] {
                    const int sweeps = engine.scanSweeps();
                    if (sweeps > faulted && sweeps < kSweeps) {
                        faulted = sweeps;
                        if (sweeps % 2 == 1) {
                            msiemu::jumpBack(ids.front(), 64);
                        } else {
                            msiemu::skipBlocks(ids.front(), 64);
                        }
                    }
                    return sweeps >= kSweeps;
                },
                300'000);
            engine.stopScan();
            // The scan thread has ended: every report it handed over is queued, and reaches the
            // log now.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            ASSERT_TRUE(swept) << engine.scanSweeps() << " sweeps";
            for (const ActiveSignal& s : engine.scanSignals()) {
                if (s.presetID == QStringLiteral("fm") && s.counts()) {
                    counted.insert(s.frequency);
                }
                if (s.presetID == QStringLiteral("fm") && !stations.count(s.frequency)) {
                    std::printf("scan %d: %.1f MHz %d/%d sweeps, %.0f Hz, %.1f dB%s\n", scan,
                                s.frequency / 1e6, s.hits, s.sweepsSinceFirst, s.bandwidth, s.snrDB,
                                s.counts() ? ", counted" : "");
                }
            }
        }
    }
    std::set<double> logged;
    for (const auto& [f, station] : log.stations()) {
        logged.insert(f);
    }
    std::set<double> phantoms;
    std::set_difference(logged.begin(), logged.end(), stations.begin(), stations.end(),
                        std::inserter(phantoms, phantoms.end()));
    EXPECT_TRUE(phantoms.empty()) << "stations in the log that are not on the air:"
                                  << testsupport::listedMHz(phantoms);
    std::set<double> unheard;
    std::set_difference(stations.begin(), stations.end(), logged.begin(), logged.end(),
                        std::inserter(unheard, unheard.end()));
    EXPECT_TRUE(unheard.empty()) << "stations on the air the log does not hold:"
                                 << testsupport::listedMHz(unheard);
    std::set<double> countedPhantoms;
    std::set_difference(counted.begin(), counted.end(), stations.begin(), stations.end(),
                        std::inserter(countedPhantoms, countedPhantoms.end()));
    EXPECT_TRUE(countedPhantoms.empty())
        << "broadcasts the scanner counted that are not on the air:"
        << testsupport::listedMHz(countedPhantoms);
    EXPECT_EQ(msiemu::misuses(), 0);
}

}  // namespace

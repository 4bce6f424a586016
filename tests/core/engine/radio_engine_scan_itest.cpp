// SPDX-License-Identifier: MIT
// A scan on the emulated receiver reaches the activity log: each finished sweep is recorded on
// the main thread and the poll publishes the scanner's findings. A scanner that cannot start
// leaves the engine idle and says so.
//
// The executable is linked with --wrap=msid_spectrum_new, so a test can make the scanner's
// spectrum engine fail as it would with memory exhausted.
#include <atomic>
#include <memory>

#include <QFile>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "core/platform/notifier.h"
#include "core/scanner/activity_log.h"
#include "msi_emulator.h"
#include "msid.h"
#include "radio_engine_fixture.h"

using namespace enginetest;

namespace {
std::atomic<bool> g_spectrumFails{false};
}  // namespace

extern "C" {
msid_spectrum_t* __real_msid_spectrum_new(unsigned n);
msid_spectrum_t* __wrap_msid_spectrum_new(unsigned n) {
    return g_spectrumFails.load() ? nullptr : __real_msid_spectrum_new(n);
}
}

namespace {

// Posts nothing to the desktop.
class QuietNotifier : public Notifier {
public:
    void post(const QString&, const QString&, double) override {}
};

using RadioEngineScan = EngineTest;

TEST_F(RadioEngineScan, SweepsReachTheActivityLog) {
    msiemu::Scene scene;
    scene.sources.push_back(msiemu::makeTone(446'031'250.0, -60.0));
    scene.sources.push_back(msiemu::makeNoise(-110.0));
    addReceiver(scene);

    ActivityLog log(AppPaths::support() + QStringLiteral("/activity.json"), {},
                    std::make_unique<QuietNotifier>());
    makeEngine();
    engine->setActivityLog(&log);
    struct Detach {
        RadioEngine* engine;
        ~Detach() { engine->setActivityLog(nullptr); }
    } detach{engine.get()};
    engine->setScanPresetIDs({QStringLiteral("pmr")});  // one hop: quick sweeps
    engine->startScan();
    ASSERT_EQ(engine->activity(), Activity::scanning);
    ASSERT_TRUE(internals().scannerRunning());
    EXPECT_TRUE(waitUntil([&] { return log.lastSweep().has_value(); }, 15'000));
    EXPECT_TRUE(waitUntil([&] { return engine->scanSweeps() >= 1; }, 5'000));
    EXPECT_FALSE(engine->scanPanoramas().empty());
    engine->stopScan();
    EXPECT_EQ(engine->status(), QStringLiteral("Stopped"));
    EXPECT_FALSE(internals().scannerRunning());
    engine->clearScanLog();
    EXPECT_TRUE(engine->scanSignals().empty());

    // Stop saves what the sweeps brought, also those handed over as the scan thread ended:
    // timed saves come only once a minute, and a crash after Stop would lose them.
    EXPECT_TRUE(waitUntil([&] { return !log.hasUnsavedChanges(); }, 5'000));
    ActivityLog reread(log.path(), {}, std::make_unique<QuietNotifier>());
    EXPECT_TRUE(reread.lastSweep().has_value());
    EXPECT_EQ(reread.bands(), log.bands());  // every sweep's observed seconds
}

TEST_F(RadioEngineScan, ScannerThatCannotStartLeavesTheEngineIdleAndSaysSo) {
    int id = addReceiver();
    makeEngine();
    g_spectrumFails = true;
    engine->startScan();
    g_spectrumFails = false;
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_EQ(engine->status(), QStringLiteral("Couldn't start the scan"));
    EXPECT_FALSE(internals().hasScanner());
    EXPECT_EQ(internals().device(), nullptr);
    EXPECT_FALSE(msiemu::state(id).streaming);

    // Nothing stays in the way of the next attempt.
    engine->startScan();
    EXPECT_EQ(engine->activity(), Activity::scanning);
    EXPECT_TRUE(internals().scannerRunning());
    engine->stop();
}

}  // namespace

// SPDX-License-Identifier: MIT
// A scan on the emulated receiver reaches the activity log: each finished sweep is recorded on
// the main thread and the poll publishes the scanner's findings.
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/platform/app_paths.h"
#include "core/platform/notifier.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "core/scanner/activity_log.h"
#include "msi_emulator.h"

namespace {

// Posts nothing to the desktop.
class QuietNotifier : public Notifier {
public:
    void post(const QString&, const QString&, double) override {}
};

bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return done();
}

TEST(RadioEngineScan, SweepsReachTheActivityLog) {
    int argc = 1;
    char name[] = "radio_engine_scan_itest";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    msiemu::reset();
    int id = msiemu::addDevice({.bus = 1, .address = 4, .ports = {2}});
    msiemu::Scene scene;
    scene.sources.push_back(msiemu::makeTone(446'031'250.0, -60.0));
    scene.sources.push_back(msiemu::makeNoise(-110.0));
    msiemu::setScene(id, scene);

    ActivityLog log(AppPaths::support() + QStringLiteral("/activity.json"), {},
                    std::make_unique<QuietNotifier>());
    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    auto engine = std::make_unique<RadioEngine>(std::move(env));
    engine->setActivityLog(&log);
    engine->setScanPresetIDs({QStringLiteral("pmr")});  // one hop: quick sweeps
    engine->startScan();
    ASSERT_EQ(engine->activity(), RadioEngine::Activity::scanning);
    ASSERT_TRUE(engine->scannerRunning());
    EXPECT_TRUE(waitUntil([&] { return log.lastSweep().has_value(); }, 15'000));
    EXPECT_TRUE(waitUntil([&] { return engine->scanSweeps() >= 1; }, 5'000));
    EXPECT_FALSE(engine->scanPanoramas().empty());
    engine->stopScan();
    EXPECT_EQ(engine->status(), QStringLiteral("Scan paused"));
    EXPECT_FALSE(engine->scannerRunning());
    engine->clearScanLog();
    EXPECT_TRUE(engine->scanSignals().empty());
    engine->setActivityLog(nullptr);
    engine.reset();
    EXPECT_EQ(msiemu::misuses(), 0);
}

}  // namespace

// SPDX-License-Identifier: MIT
// A scan on a receiver driven past full scale (the overload scene): the bottom bar says so while
// the scan runs, and no more once it stops.
#include <QPointer>
#include <gtest/gtest.h>

#include "msi_emulator.h"
#include "shell_fixture.h"
#include "ui/shell/main_window.h"
#include "ui/shell/now_playing_bar.h"

namespace {

TEST(Overloaded, TheBarSaysSoWhileTheScanRuns) {
    msiemu::reset();
    std::string error;
    ASSERT_TRUE(
        msiemu::loadSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/overload.scene", &error))
        << error;
    std::unique_ptr<SondrelixApp> app = makeShellApp();
    RadioEngine& radio = app->radio();
    radio.refreshDevices();
    ASSERT_FALSE(radio.devices().empty());
    radio.setScanPresetIDs({QStringLiteral("fm")});
    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::scanner));
    window->resize(1100, 720);
    window->show();
    auto* bar = window->findChild<NowPlayingBar*>();
    ASSERT_NE(bar, nullptr);
    const QString note = QStringLiteral("Overloaded");

    radio.startScan();
    ASSERT_EQ(radio.activity(), Activity::scanning);
    EXPECT_TRUE(spinUntil([&] { return bar->texts().contains(note); }, 60'000))
        << bar->texts().join(QStringLiteral(" | ")).toStdString();
    radio.stopScan();
    EXPECT_TRUE(spinUntil([&] { return !bar->texts().contains(note); }));
    delete window.data();
    app.reset();
    msiemu::reset();
}

}  // namespace

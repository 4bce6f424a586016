// SPDX-License-Identifier: MIT
// The home screen while the real engine scans the demo scene on the emulated receiver: what the
// scene keys on shows up among the live cards. With SONDRELIX_SHOT_DIR set it also saves
// grabs in both appearances at 1100 x 720.

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "msi_emulator.h"
#include "ui/design/design_system.h"
#include "ui/home/home_live_card.h"
#include "ui/home/home_screen.h"

namespace {

TEST(HomeWhileScanning, LiveCardsFromTheDemoScene) {
    uiTestApp();
    QFile::remove(Settings::filePath());
    msiemu::SceneFile scene;
    std::string error;
    ASSERT_TRUE(
        msiemu::parseSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/demo.scene", &scene, &error))
        << error;
    msiemu::applySceneFile(scene);
    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    RadioEngine radio(std::move(env));
    radio.refreshDevices();

    AppContext ctx;
    ctx.radio = &radio;
    HomeScreen home(ctx, nullptr, &systemNow, QTimeZone::utc());
    home.resize(1100, 720);
    home.show();
    EXPECT_EQ(home.section(QStringLiteral("On air right now")), nullptr);
    radio.startScan();
    ASSERT_EQ(radio.activity(), Activity::scanning);

    // The scene's transmitters key on for a few seconds at a time; a card lives 4 s after the
    // last sweep that heard it.
    auto waitForLive = [&] {
        QElapsedTimer t;
        t.start();
        QWidget* live = home.section(QStringLiteral("On air right now"));
        while (t.elapsed() < 60'000 && !live) {
            QApplication::processEvents(QEventLoop::AllEvents, 20);
            live = home.section(QStringLiteral("On air right now"));
        }
        return live;
    };
    QWidget* live = waitForLive();
    ASSERT_NE(live, nullptr) << radio.scanSweeps() << " sweeps";
    const auto cards = live->findChildren<LiveSignalCard*>();
    EXPECT_GE(cards.size(), 1);
    EXPECT_LE(cards.size(), 6);

    const QString dir = qEnvironmentVariable("SONDRELIX_SHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        for (bool dark : {false, true}) {
            applyAppearance(dark);
            QApplication::processEvents();
            EXPECT_NE(waitForLive(), nullptr);
            QApplication::processEvents();  // a new section shows at the next turn
            QImage image(QSize(1100, 720), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            home.render(&image);
            EXPECT_TRUE(
                image.save(QStringLiteral("%1/home-scanning-1100-%2.png")
                               .arg(dir, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        applyAppearance(false);
    }
    radio.stopScan();
}

}  // namespace

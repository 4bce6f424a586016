// SPDX-License-Identifier: MIT
// Pictures of the scanner and aircraft screens for looking at, light and dark, at 1100 x 720 and
// 700 x 720 and at 1x and 2x: the scanner mid-scan and the aircraft watch on the emulated
// receiver running a scene file, and 200 made-up aircraft. Every picture must be drawn at its
// size and show something. SONDRELIX_SHOT_DIR names the folder and SONDRELIX_SHOT_SCENE the
// scene file; CTest gives it <build>/test-shots/aircraft and the demo scene (it takes about half
// a minute). By hand:
//   SONDRELIX_SHOT_DIR=/tmp/shots SONDRELIX_SHOT_SCENE=testing/scenes/demo.scene
//   build/tests/ui/aircraft/aircraft_screens_shot_test

#include <set>

#include <QDir>
#include <QElapsedTimer>
#include <QPainter>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/engine/engine_capture.h"
#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "monitor_fixtures.h"
#include "msi_emulator.h"
#include "ui/aircraft/aircraft_screen.h"
#include "ui/aircraft/map_view.h"
#include "ui/design/design_system.h"
#include "ui/scanner/scanner_screen.h"

namespace {

QString shotDir() {
    return qEnvironmentVariable("SONDRELIX_SHOT_DIR");
}

void spin(int ms, const std::function<bool()>& done = {}) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(done && done())) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
}

// A picture of the asked size with more than a few colours: not left empty, not one flat fill.
void expectDrawn(const QImage& image, QSize pixels) {
    EXPECT_EQ(image.size(), pixels);
    std::set<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() <= 16; y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            colours.insert(image.pixel(x, y));
        }
    }
    EXPECT_GT(colours.size(), 16u);
}

void grabAll(QWidget* w, const QString& name) {
    for (int width : {1100, 700}) {
        w->resize(width, 720);
        for (bool dark : {false, true}) {
            applyAppearance(dark);
            QApplication::processEvents();
            for (double dpr : {1.0, 2.0}) {
                QImage image(QSize(width, 720) * dpr, QImage::Format_ARGB32_Premultiplied);
                image.setDevicePixelRatio(dpr);
                image.fill(Qt::transparent);
                w->render(&image);
                expectDrawn(image, QSize(width, 720) * dpr);
                const QString file =
                    QStringLiteral("%1/%2-%3-%4-%5x.png")
                        .arg(shotDir(), name)
                        .arg(width)
                        .arg(dark ? QStringLiteral("dark") : QStringLiteral("light"))
                        .arg(dpr);
                EXPECT_TRUE(image.save(file)) << file.toStdString();
            }
        }
    }
    applyAppearance(false);
}

class ScreenShots : public ::testing::Test {
protected:
    void SetUp() override {
        if (shotDir().isEmpty() || qEnvironmentVariable("SONDRELIX_SHOT_SCENE").isEmpty()) {
            GTEST_SKIP() << "set SONDRELIX_SHOT_DIR and SONDRELIX_SHOT_SCENE to take pictures";
        }
        uiTestApp();
        QDir().mkpath(shotDir());
        std::string error;
        ASSERT_TRUE(msiemu::parseSceneFile(
            qEnvironmentVariable("SONDRELIX_SHOT_SCENE").toStdString(), &scene, &error))
            << error;
        msiemu::applySceneFile(scene);
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        radio = std::make_unique<RadioEngine>(std::move(env));
        radio->refreshDevices();
    }

    msiemu::SceneFile scene;
    std::unique_ptr<RadioEngine> radio;
};

}  // namespace

TEST_F(ScreenShots, ScannerMidScan) {
    ScannerScreen screen(*radio, systemNow);
    screen.resize(1100, 720);
    screen.show();
    radio->startScan();
    ASSERT_EQ(radio->activity(), Activity::scanning);
    spin(25'000, [&] {
        int confirmed = 0;
        for (const ActiveSignal& s : radio->scanSignals()) {
            confirmed += s.confirmed() ? 1 : 0;
        }
        return confirmed >= 10 && radio->scanSweeps() >= 12;
    });
    grabAll(&screen, QStringLiteral("scanner"));
    radio->stopScan();
}

TEST_F(ScreenShots, AircraftWatchWithOneSelected) {
    MapView::setAnimationsEnabled(false);
    AircraftScreen screen(*radio, [] { return std::chrono::system_clock::now(); });
    screen.resize(1100, 720);
    screen.show();
    radio->startAircraft();
    ASSERT_EQ(radio->activity(), Activity::tracking);
    spin(20'000, [&] {
        size_t located = 0;
        for (const Aircraft& a : radio->aircraft()) {
            located += a.hasPosition() && a.callsign && a.trail.size() >= 3 ? 1 : 0;
        }
        return located >= scene.devices[0].aircraft.size();
    });
    ASSERT_FALSE(radio->aircraft().empty());
    screen.showAll();
    // Selecting centres without zooming; the selected one is the last heard.
    screen.rowClicked(radio->aircraft().front().icao);
    grabAll(&screen, QStringLiteral("aircraft"));
    radio->stopAircraft();
}

TEST_F(ScreenShots, TwoHundredAircraft) {
    MapView::setAnimationsEnabled(false);
    AircraftScreen screen(*radio, [] { return std::chrono::system_clock::now(); });
    screen.resize(1100, 720);
    screen.show();
    EngineCapture::showAircraft(
        *radio, monitorfixture::aircraftAround(200, 60, std::chrono::system_clock::now()));
    spin(100);
    grabAll(&screen, QStringLiteral("aircraft200"));
}

TEST_F(ScreenShots, BaseMapOverBritain) {
    MapView map;
    map.resize(760, 640);
    mapgeo::Viewport view;
    view.size = QSizeF(760, 640);
    view.center = mapgeo::project(52, 0);
    view.scale = 760 / (600'000 * mapgeo::pointsPerMetre(52));  // 600 km across
    map.setViewport(view);
    for (bool dark : {false, true}) {
        applyAppearance(dark);
        QImage image(QSize(760, 640), QImage::Format_ARGB32_Premultiplied);
        map.render(&image);
        expectDrawn(image, QSize(760, 640));
        EXPECT_TRUE(image.save(
            QStringLiteral("%1/basemap-52N-600km-%2.png")
                .arg(shotDir(), dark ? QStringLiteral("dark") : QStringLiteral("light"))));
    }
    applyAppearance(false);
}

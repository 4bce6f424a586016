// SPDX-License-Identifier: MIT
// The scanner and aircraft screens over the real engine on the emulated receiver playing the
// shipped demo scene, started from their own header buttons: the scanner lists the keyed
// walkie-talkie channel as a confirmed Voice FM signal and the carrier at the top of the band as
// digital, each with a dot on its band strip; the aircraft screen lists all five scripted
// aircraft with their call signs and places each one's marker where it flies.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "msi_emulator.h"
#include "radio_engine_test_access.h"
#include "ui/aircraft/aircraft_list.h"
#include "ui/aircraft/aircraft_list_model.h"
#include "ui/aircraft/aircraft_screen.h"
#include "ui/aircraft/map_projection_rules.h"
#include "ui/aircraft/map_view.h"
#include "ui/design/buttons.h"
#include "ui/design/screen_header.h"
#include "ui/scanner/scanner_band_map.h"
#include "ui/scanner/scanner_panorama_row.h"
#include "ui/scanner/scanner_screen.h"
#include "ui/scanner/scanner_signal_list.h"
#include "ui/scanner/scanner_signal_model.h"
#include "ui/scanner/scanner_signal_rules.h"
#include "ui/shell/app_context.h"

namespace {

constexpr double kVoiceHz = 446'031'250.0;  // PMR446 channel 3, keyed for spurts of 1-2 s
constexpr double kDataHz = 446'156'250.0;   // the always-on 20 kHz carrier

// Runs the event loop (the screens refresh on the engine's announcements) until `done` holds or
// `limitMs` passes.
bool waitUntil(const std::function<bool()>& done, int limitMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    return true;
}

class DemoSceneScreens : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        MapView::setAnimationsEnabled(false);
        QFile::remove(Settings::filePath());
        msiemu::reset();
        std::string error;
        ASSERT_TRUE(msiemu::parseSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/demo.scene", &file,
                                           &error))
            << error;
        ids = msiemu::applySceneFile(file);
        ASSERT_EQ(ids.size(), 1u);
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        engine = std::make_unique<RadioEngine>(std::move(env));
        engine->refreshDevices();
        ASSERT_FALSE(engine->devices().empty());
        context.radio = engine.get();
    }
    void TearDown() override {
        scanner.reset();
        aircraft.reset();
        engine.reset();
        EXPECT_EQ(msiemu::misuses(), 0);
    }

    template <typename Screen>
    std::unique_ptr<Screen> show() {
        auto screen = std::make_unique<Screen>(context);
        screen->resize(1100, 720);
        screen->show();
        QCoreApplication::processEvents();
        return screen;
    }

    msiemu::SceneFile file;
    std::vector<int> ids;
    std::unique_ptr<RadioEngine> engine;
    AppContext context;
    std::unique_ptr<ScannerScreen> scanner;
    std::unique_ptr<AircraftScreen> aircraft;
};

TEST_F(DemoSceneScreens, ScannerListsTheVoiceChannelAndTheDigitalCarrier) {
    scanner = show<ScannerScreen>();
    ActionButton* start = scanner->header()->actionButton();
    ASSERT_TRUE(start->isEnabled());
    start->click();
    ASSERT_EQ(engine->activity(), Activity::scanning);

    ScannerSignalModel* model = scanner->signalList()->signalModel();
    auto rowAt = [&](double hz) -> const ActiveSignal* {
        const int row = model->rowOf(hz);
        return row < 0 ? nullptr : &model->signalAt(row);
    };
    // The carrier needs six sweeps of history; the voice channel a sweep or two while keyed (its
    // first spurt starts near 3 s). About 5 s on an idle machine; the limit leaves room for a
    // starved scan thread on a loaded one.
    const bool listed = waitUntil(
        [&] {
            const ActiveSignal* voice = rowAt(kVoiceHz);
            const ActiveSignal* data = rowAt(kDataHz);
            return voice != nullptr && voice->confirmed() && voice->mode == DemodMode::nfm
                   && data != nullptr && data->isLikelyDigital();
        },
        60'000);
    const ActiveSignal* voice = rowAt(kVoiceHz);
    const ActiveSignal* data = rowAt(kDataHz);
    // On failure: what the scanner holds near the walkie-talkie channels, listed or not.
    std::ostringstream near;
    for (const ActiveSignal& s : engine->scanSignals()) {
        if (std::abs(s.frequency - kVoiceHz) < 200'000) {
            near << "\n  " << s.frequency << " Hz " << s.mode.friendlyName().toStdString() << ", "
                 << s.hits << " hits, " << s.bandwidth << " Hz wide"
                 << (s.isInterference ? ", interference" : "");
        }
    }
    ASSERT_TRUE(listed) << model->rowCount() << " rows after " << engine->scanSweeps()
                        << " sweeps; voice "
                        << (voice != nullptr ? voice->mode.friendlyName().toStdString()
                                             : std::string("not listed"))
                        << (voice != nullptr && voice->confirmed() ? " confirmed" : "")
                        << "; carrier "
                        << (data == nullptr           ? "not listed"
                            : data->isLikelyDigital() ? "digital"
                                                      : "not digital")
                        << near.str();
    EXPECT_FALSE(scanner->showsListEmptyState());
    EXPECT_EQ(rowAt(kVoiceHz)->mode.friendlyName(), QStringLiteral("Voice FM"));
    EXPECT_FALSE(rowAt(kVoiceHz)->isLikelyDigital());
    EXPECT_EQ(signalrow::frequencyText(*rowAt(kVoiceHz)), QStringLiteral("446.03125 MHz"));
    EXPECT_EQ(signalrow::bandName(*rowAt(kDataHz)), QStringLiteral("Walkie-talkies"));

    // Both have a dot on the walkie-talkie strip of the band map.
    ASSERT_FALSE(scanner->bandMap()->showsEmptyState());
    bool voiceDot = false;
    bool dataDot = false;
    for (const ScannerPanoramaRow* strip : scanner->bandMap()->rows()) {
        for (const ActiveSignal& dot : strip->dots()) {
            voiceDot = voiceDot || dot.frequency == kVoiceHz;
            dataDot = dataDot || dot.frequency == kDataHz;
        }
    }
    EXPECT_TRUE(voiceDot);
    EXPECT_TRUE(dataDot);

    start->click();
    EXPECT_NE(engine->activity(), Activity::scanning);
}

TEST_F(DemoSceneScreens, AircraftScreenShowsTheFiveAircraftWhereTheyFly) {
    aircraft = show<AircraftScreen>();
    ActionButton* start = aircraft->header()->actionButton();
    ASSERT_TRUE(start->isEnabled());
    start->click();
    ASSERT_EQ(engine->activity(), Activity::tracking);

    const std::vector<msiemu::Flight>& flights = file.devices[0].aircraft;
    ASSERT_EQ(flights.size(), 5u);
    AircraftListModel* list = aircraft->list()->aircraftModel();
    MapView* map = aircraft->map();
    // Identification comes every five seconds, positions twice a second.
    const bool shown = waitUntil(
        [&] {
            for (const msiemu::Flight& f : flights) {
                const int row = list->rowOf(f.icao);
                if (row < 0 || !list->itemAt(row).callsign || !list->itemAt(row).hasPosition()) {
                    return false;
                }
            }
            return map->markerCount() == flights.size();
        },
        30'000);
    ASSERT_TRUE(shown) << list->rowCount() << " rows, " << map->markerCount() << " markers";
    EXPECT_EQ(list->rowCount(), 5);
    EXPECT_EQ(map->markerCount(), 5u);

    // Bring the screen up to the engine's latest positions, then read the markers back off the
    // map: each sits where its flight is now (one second of flight is about 0.003°).
    RadioEngineTestAccess(*engine).pollNow();
    aircraft->refreshNow();
    // The first fit frames the first aircraft heard; Show all brings every one into view.
    aircraft->showAll();
    const double now = msiemu::sceneSeconds(ids[0]);
    for (const msiemu::Flight& f : flights) {
        SCOPED_TRACE(f.callsign);
        const Aircraft& a = list->itemAt(list->rowOf(f.icao));
        EXPECT_TRUE(map->markerVisible(f.icao));
        EXPECT_EQ(a.callsign.value_or(QString()), QString::fromStdString(f.callsign));
        double lat = 0;
        double lon = 0;
        mapgeo::unproject(mapgeo::toWorld(map->viewport(), map->markerPosition(f.icao)), &lat,
                          &lon);
        const msiemu::FlightFix fix = msiemu::flightAt(f, now);
        EXPECT_NEAR(lat, fix.latDeg, 0.01);
        EXPECT_NEAR(lon, fix.lonDeg, 0.01);
    }

    // A row click selects the aircraft on the map and in the list alike.
    aircraft->rowClicked(flights[2].icao);
    EXPECT_EQ(aircraft->selected(), std::optional<uint32_t>(flights[2].icao));
    EXPECT_EQ(list->selected(), std::optional<uint32_t>(flights[2].icao));
    EXPECT_TRUE(map->markerVisible(flights[2].icao));

    start->click();
    EXPECT_NE(engine->activity(), Activity::tracking);
}

// Stopped and started again within the minute, every aircraft comes back the same way: its record
// and message count go on, and its trail keeps its points with one break across the time nobody
// watched, never a straight line over it.
TEST_F(DemoSceneScreens, AfterAStopEveryAircraftGoesOnWithABreakInItsTrail) {
    aircraft = show<AircraftScreen>();
    ActionButton* button = aircraft->header()->actionButton();
    button->click();
    ASSERT_EQ(engine->activity(), Activity::tracking);
    const std::vector<msiemu::Flight>& flights = file.devices[0].aircraft;
    const auto find = [&](uint32_t icao) -> const Aircraft* {
        for (const Aircraft& a : engine->aircraft()) {
            if (a.icao == icao) {
                return &a;
            }
        }
        return nullptr;
    };
    const auto every = [&](const std::function<bool(const Aircraft&)>& holds) {
        RadioEngineTestAccess(*engine).pollNow();
        for (const msiemu::Flight& f : flights) {
            const Aircraft* a = find(f.icao);
            if (a == nullptr || !holds(*a)) {
                return false;
            }
        }
        return true;
    };
    ASSERT_TRUE(waitUntil(
        [&] { return every([](const Aircraft& a) { return a.trail.size() >= 3; }); }, 60'000));
    struct Before {
        int messages;
        size_t points;
        Aircraft::Date firstSeen;
    };
    std::map<uint32_t, Before> before;
    for (const msiemu::Flight& f : flights) {
        const Aircraft& a = *find(f.icao);
        before[f.icao] = Before{a.messages, a.trail.size(), a.firstSeen};
    }

    button->click();  // stop
    ASSERT_NE(engine->activity(), Activity::tracking);
    button->click();  // and start again
    ASSERT_EQ(engine->activity(), Activity::tracking);
    const auto broken = [](const Aircraft& a) {
        return std::any_of(a.trail.begin(), a.trail.end(),
                           [](const Aircraft::Coordinate& c) { return c.breakBefore; });
    };
    ASSERT_TRUE(waitUntil([&] { return every(broken); }, 60'000));
    for (const msiemu::Flight& f : flights) {
        SCOPED_TRACE(f.callsign);
        const Aircraft& a = *find(f.icao);
        EXPECT_EQ(a.firstSeen, before[f.icao].firstSeen) << "the same record";
        EXPECT_GT(a.messages, before[f.icao].messages);
        EXPECT_EQ(std::count_if(a.trail.begin(), a.trail.end(),
                                [](const Aircraft::Coordinate& c) { return c.breakBefore; }),
                  1);
        // The points before the stop are all there; the break stands after them.
        const auto at = std::find_if(a.trail.begin(), a.trail.end(),
                                     [](const Aircraft::Coordinate& c) { return c.breakBefore; });
        EXPECT_GE(static_cast<size_t>(at - a.trail.begin()), before[f.icao].points);
    }
    button->click();
    EXPECT_NE(engine->activity(), Activity::tracking);
}

}  // namespace

// SPDX-License-Identifier: MIT
// Listening through a paired station (the fake station on 127.0.0.1) in the smallest window, with
// a receiver plugged in (the emulated one): the sidebar keeps its width before, while and after,
// on the station's screen and on another, with a short station name and a long one, with sound
// and without. Nothing a screen or the now-playing bar shows may take width from the sidebar:
// every name in it would jump.
#include <QApplication>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/station/remote_listener.h"
#include "msi_emulator.h"
#include "station_ui_fixture.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sidebar.h"
#include "ui/station/remote_listen_panel.h"

namespace {

using stationtest::waitFor;

class StationSidebarWidth : public StationUiTest {
protected:
    // An engine that sees one receiver: the now-playing bar then offers Listen and Scan beside
    // what it says of the station.
    std::unique_ptr<RadioEngine> makeRadio() {
        msiemu::reset();
        msiemu::addDevice({});
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = 1u << 20;
        auto radio = std::make_unique<RadioEngine>(std::move(env));
        radio->refreshDevices();
        return radio;
    }
};

// Lays out what changed, as the event loop does before it paints.
void settle() {
    for (int i = 0; i < 3; ++i) {
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}

TEST_F(StationSidebarWidth, ListeningThroughAStationLeavesTheSidebarAlone) {
    struct Row {
        const char* name;
        const char* station;
        const char* refusal;
    };
    const Row rows[] = {
        {"short name",              "Bench shed",                                                ""},
        {"long name",               "Roof/East, the mast above the old harbour master's office", ""},
        {"long name without sound", "Roof/East, the mast above the old harbour master's office",
         "No audio output device is available."                                                    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        audioRefusal = QString::fromUtf8(row.refusal);
        makeStore();
        PairedStation paired = pairedFake();
        store->rename(paired, QString::fromUtf8(row.station));
        std::unique_ptr<RadioEngine> radio = makeRadio();
        ASSERT_FALSE(radio->devices().empty());
        AppContext context;
        context.radio = radio.get();
        context.stations = store.get();
        auto window = std::make_unique<MainWindow>(context, Screen::station(paired.id));
        window->resize(MainWindow::kMinWidth, MainWindow::kMinHeight);
        window->show();
        settle();
        const Sidebar* sidebar = window->sidebar();
        ASSERT_EQ(sidebar->width(), Sidebar::kIdealWidth);

        store->listen(*store->station(paired.id), 145.5e6, DemodMode::nfm);
        ASSERT_NE(store->listener(), nullptr);
        // Listening, with the other listener the station reports beside the notice.
        ASSERT_TRUE(waitFor(
            [&] {
                const auto* panel = window->screenWidget()->findChild<RemoteListenPanel*>();
                return panel != nullptr && store->listener()->state().isListening()
                       && !store->listener()->status().listeners.isEmpty();
            },
            15000));
        for (const Screen& screen :
             {Screen::station(paired.id), Screen::of(Screen::Kind::listen)}) {
            SCOPED_TRACE(screen.textForm().toStdString());
            window->setScreen(screen);
            settle();
            EXPECT_EQ(sidebar->width(), Sidebar::kIdealWidth);
        }

        store->stopListening();
        ASSERT_TRUE(waitFor([&] { return store->listener() == nullptr; }, 15000));
        settle();
        EXPECT_EQ(sidebar->width(), Sidebar::kIdealWidth);
        window.reset();
        store.reset();
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// Listening through a paired station (the fake station on 127.0.0.1) on a computer whose sound
// output cannot start: the now-playing bar and the station's sidebar row say that nothing plays,
// never "Receiver ready" or "listening" as if it did.
#include <QLabel>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/station/remote_listener.h"
#include "station_ui_fixture.h"
#include "ui/shell/now_playing_bar.h"
#include "ui/shell/sidebar_row.h"
#include "ui/shell/sidebar_stations.h"

namespace {

using stationtest::waitFor;

class StationListeningSound : public StationUiTest {
protected:
    // Both rows get this same silent engine, so the difference between them comes from
    // audioRefusal and not from this backend.
    std::unique_ptr<RadioEngine> makeRadio() {
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = 1u << 20;
        return std::make_unique<RadioEngine>(std::move(env));
    }
};

TEST_F(StationListeningSound, TheBarAndTheSidebarSayWhetherTheStationIsHeard) {
    struct Row {
        const char* refusal;
        // Whether the listener should end up without an audio failure; the wording expected in the
        // bar and the sidebar follows from it.
        bool heard;
    };
    for (const Row& row : {
             Row{"",                                     true },
             Row{"No audio output device is available.", false}
    }) {
        SCOPED_TRACE(row.refusal);
        // Set before the store is made and listening starts, so the whole round runs under this
        // row's refusal.
        audioRefusal = QString::fromUtf8(row.refusal);
        makeStore();
        const PairedStation paired = pairedFake();
        std::unique_ptr<RadioEngine> radio = makeRadio();
        // The context borrows the engine and the store as raw pointers. The engine is declared
        // ahead of the bar, so it is destroyed after it.
        AppContext context;
        context.radio = radio.get();
        context.stations = store.get();
        NowPlayingBar bar(context);
        SidebarStations sidebar(store.get());
        bar.resize(900, bar.height());
        bar.show();
        sidebar.show();

        store->listen(paired, 145.5e6, DemodMode::nfm);
        ASSERT_NE(store->listener(), nullptr);
        ASSERT_TRUE(waitFor([&] { return store->listener()->state().isListening(); }));
        // Waits for a failure to be absent when heard is true and present when it is false. Being
        // connected is not enough: isListening() holds in both rows, even when no sound comes out.
        ASSERT_TRUE(
            waitFor([&] { return store->listener()->audioFailure().has_value() != row.heard; }));
        const QString through = QStringLiteral("Listening through ") + paired.name;
        // The label is waited for because the bar may catch up later than the listener; the checks
        // after it then read a bar that already speaks of the station.
        EXPECT_TRUE(waitFor([&] { return bar.texts().contains(through); }))
            << bar.texts().join(QStringLiteral(" | ")).toStdString();
        EXPECT_FALSE(bar.texts().contains(QStringLiteral("Receiver ready")));
        // One comparison covers both rows: "No sound" must be there when heard is false and must
        // be missing when it is true.
        EXPECT_EQ(bar.texts().contains(QStringLiteral("No sound")), !row.heard)
            << bar.texts().join(QStringLiteral(" | ")).toStdString();
        // Stops the test on an empty list, where front() would be undefined.
        ASSERT_EQ(sidebar.stationRows().size(), 1u);
        SidebarRow* stationRow = sidebar.stationRows().front();
        // The 145.5e6 Hz passed to listen() is expected as megahertz with four decimals, followed
        // by a middle dot and the state.
        const QString said = row.heard ? QStringLiteral("145.5000 MHz \u00B7 listening")
                                       : QStringLiteral("145.5000 MHz \u00B7 no sound");
        EXPECT_TRUE(waitFor([&] { return stationRow->subtitle() == said; }))
            << stationRow->subtitle().toStdString();

        // Stopped, the bar is the receiver's again.
        store->stopListening();
        EXPECT_TRUE(waitFor([&] { return !bar.texts().contains(through); }));
        EXPECT_FALSE(bar.texts().contains(QStringLiteral("No sound")));
        store.reset();
    }
}

}  // namespace

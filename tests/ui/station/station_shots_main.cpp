// SPDX-License-Identifier: MIT
// Grabs the station screens offscreen against the fake station, light and dark, at 1100 x 720
// and 760 x 720 (DPR 1), into the folder given as the only argument. For looking at, not a test.
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/station/remote_listener.h"
#include "core/station/station_store.h"
#include "fake_station.h"
#include "scoped_env.h"
#include "station_fakes.h"
#include "station_scenes.h"
#include "station_store_access.h"
#include "station_test_support.h"
#include "ui/design/design_system.h"
#include "ui/design/recording_dot.h"
#include "ui/station/add_station_sheet.h"
#include "ui/station/address_sheet.h"
#include "ui/station/clip_player.h"
#include "ui/station/clip_row.h"
#include "ui/station/station_recordings.h"
#include "ui/station/station_screen.h"
#include "ui_test_app.h"

namespace {

using stationtest::spin;
using stationtest::waitFor;

// Neither callback is ever called, so a clip set playing here never ends or fails by itself and
// its row keeps the playing look for as long as the shots take.
class SilentPlayback : public ClipPlayback {
public:
    void play(const QUrl&, std::function<void()>, std::function<void(const QString&)>) override {}
    void stop() override {}
};

QString g_folder;

// Writes four files for a name, such as "overview-light-1100.png", and leaves the widget shown,
// 760 wide and in the light appearance, which is what the next step starts from.
void grab(QWidget* w, const QString& name) {
    for (bool dark : {false, true}) {
        applyAppearance(dark);
        for (int width : {1100, 760}) {
            w->resize(width, 720);
            w->show();
            // The new size and appearance reach the children through the event loop, so it has to
            // run before the picture is taken.
            spin(120);
            const QString file =
                QStringLiteral("%1/%2-%3-%4.png")
                    .arg(g_folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light"))
                    .arg(width);
            w->grab().save(file);
        }
    }
    applyAppearance(false);
}

// A sheet takes the size its content asks for, measured again under each appearance, so its file
// names carry no width: "address-sheet-dark.png".
void grabSheet(QWidget* w, const QString& name) {
    for (bool dark : {false, true}) {
        applyAppearance(dark);
        w->show();
        w->adjustSize();
        spin(120);
        w->grab().save(
            QStringLiteral("%1/%2-%3.png")
                .arg(g_folder, name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
    }
    applyAppearance(false);
}

}  // namespace

int main(int argc, char** argv) {
    // The exit code tells the failures apart: 2 for a missing folder argument, 1 for a pairing
    // that failed.
    if (argc < 2) {
        return 2;
    }
    uiTestApp();
    RecordingDot::setAnimationsEnabled(false);
    g_folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_folder);
    // The store is given pointers to the preferences and the notifier, so both are declared before
    // it: locals are destroyed in reverse order, and the store must go first.
    testsupport::TempDir dir;
    PreferenceStore preferences(QString::fromStdString(dir.file("preferences.json")));
    stationtest::RecordingNotifier notifier;
    fakestation::FakeStation station;
    // One reading of the clock serves all four scripts, so their times agree with each other.
    const long long now = QDateTime::currentSecsSinceEpoch();
    station.setLive(stationscenes::live(now));
    station.setHistory(stationscenes::history(now));
    station.setClips(stationscenes::clips(now));
    station.setAlerts(stationscenes::alerts(now));

    StationStore::Setup setup;
    setup.preferences = &preferences;
    setup.supportFolder = QString::fromStdString(dir.path());
    setup.tokens = std::make_unique<stationtest::MemoryVault>();
    setup.notifier = &notifier;
    // Without discovery the found stations and the suggested address come only from
    // StationStoreTestAccess below, whatever network the machine is on.
    setup.discovery = false;
    setup.listener.audioBackend = [] { return std::make_unique<NullAudioBackend>(); };
    setup.listener.recordingsFolder = QString::fromStdString(dir.path());
    setup.listener.preferences = &preferences;
    StationStore store(std::move(setup));
    QObject context;
    auto paired = stationtest::await<PairedStation>([&](auto done) {
        store.pair(QStringLiteral("127.0.0.1"), station.port(), QStringLiteral("123456"), &context,
                   done);
    });
    if (!paired.ok()) {
        return 1;
    }
    // Later steps look the station up again by this id and so get the record as the store holds it
    // by then.
    const QString id = paired.value().id;
    store.rename(paired.value(), QStringLiteral("Roof station"));
    waitFor([&] { return store.live().count(id) > 0; });

    // The screen has no parent and works on the store through a plain pointer, so it is deleted by
    // hand at the end, while the store still exists.
    auto* screen = new StationScreen(&store, id);
    screen->setAutoFillBackground(true);
    grab(screen, QStringLiteral("overview"));

    screen->setTab(StationTab::activity);
    // The tab asks the station for its log over HTTP, and the pause leaves time for the answer to
    // arrive and be laid out.
    spin(800);
    grab(screen, QStringLiteral("activity"));

    screen->setTab(StationTab::alerts);
    spin(600);
    grab(screen, QStringLiteral("alerts"));

    screen->setTab(StationTab::recordings);
    spin(800);
    grab(screen, QStringLiteral("recordings"));
    {
        // A recordings tab of its own, because its constructor is where the silent playback can be
        // handed in. The block destroys it before the screen goes on to listening.
        StationRecordings playing(&store, *store.station(id), std::make_unique<SilentPlayback>());
        playing.setAutoFillBackground(true);
        waitFor([&] { return !playing.rows().empty(); });
        playing.player().toggle(playing.rows().front()->model().url);
        grab(&playing, QStringLiteral("recordings-playing-tab"));
    }

    screen->setTab(StationTab::live);
    screen->toggleListening();
    // The store may have no listener yet, so the pointer is tested before its state is read.
    waitFor([&] { return store.listener() && store.listener()->state().isListening(); });
    store.listener()->recordIQ(RemoteIQKind::Narrow);
    // The waterfall holds 360 rows and a spectrum brings one, 20 a second: wait until every row
    // holds one, with a little over for the scope's throttled repaint.
    waitFor([&] { return store.listener()->waterfallRevision() >= 370; }, 40000);
    // At 20 rows a second, 370 revisions take about 18.5 seconds, which the 40 second limit leaves
    // ample room for.
    spin(200);
    grab(screen, QStringLiteral("listening"));

    // Stopped while the listener is still connected, so that it loses the station and tries again.
    // This shot has to come before stopListening below, which ends those attempts.
    station.stop();
    waitFor(
        [&] {
            return store.listener()
                   && store.listener()->state().kind == RemoteListenerState::Kind::Reconnecting;
        },
        15000);
    grab(screen, QStringLiteral("reconnecting"));
    store.stopListening();
    store.start();
    // The station stays stopped from here on: the offline shots and the failed pairing further
    // down both depend on it.
    waitFor([&] { return screen->body() == StationBody::offline; }, 15000);
    grab(screen, QStringLiteral("offline"));
    StationStoreTestAccess::suggest(store, id, QStringLiteral("192.168.1.57"), 8457);
    grab(screen, QStringLiteral("offline-suggested"));

    auto* addressSheet = new AddressSheet(&store, *store.station(id));
    grabSheet(addressSheet, QStringLiteral("address-sheet"));
    delete addressSheet;

    auto* add = new AddStationSheet(&store, {});
    grabSheet(add, QStringLiteral("add-sheet-looking"));
    // One result is complete and the other has only an id and a name, so the list is seen with a
    // full row and a bare one.
    StationStore::Found kitchen;
    kitchen.id = kitchen.name = QStringLiteral("Kitchen station");
    kitchen.stationID = QStringLiteral("kitchen");
    kitchen.host = QStringLiteral("192.168.1.61");
    kitchen.port = 8457;
    kitchen.version = QStringLiteral("1.4.2");
    StationStore::Found garage;
    garage.id = garage.name = QStringLiteral("Garage");
    StationStoreTestAccess::found(store, {kitchen, garage});
    grabSheet(add, QStringLiteral("add-sheet-pick"));
    add->manualButton()->click();
    // Nothing answers on this port any more, so a well-formed address and a complete code still
    // end in an error, which the sheet shows once it is no longer busy.
    add->addressField()->setText(QStringLiteral("127.0.0.1:%1").arg(station.port()));
    add->codeField()->setText(QStringLiteral("123 456"));
    add->pairButton()->click();
    waitFor([&] { return !add->isBusy(); }, 15000);
    grabSheet(add, QStringLiteral("add-sheet-error"));
    delete add;

    // The screen outlives its station here: it was built with an id the store no longer knows, and
    // the shot shows what it makes of that.
    store.forget(*store.station(id));
    grab(screen, QStringLiteral("removed"));
    delete screen;
    return 0;
}

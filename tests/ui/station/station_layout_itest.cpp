// SPDX-License-Identifier: MIT
// The station screen in each of its states and the station sheets, in both appearances, through
// the layout audit's look at the widgets: no text is cut and no widget reaches past its parent.
// The screen is shown at the size of the window's detail column at 1100 x 720 and at the
// 860 x 600 minimum. With SONDRELIX_SHEET_SHOTS naming a folder, every state is also saved
// there as a PNG to look at.
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>

#include "station_scenes.h"
#include "station_ui_fixture.h"
#include "ui/design/audit_scan.h"
#include "ui/design/buttons.h"
#include "ui/design/design_system.h"
#include "ui/design/labels.h"
#include "ui/design/recording_dot.h"
#include "ui/design/screen_header.h"
#include "ui/station/add_station_sheet.h"
#include "ui/station/address_sheet.h"
#include "ui/station/station_screen.h"

namespace {

using stationtest::spin;
using stationtest::waitFor;

// The screen's place in the window at 1100 x 720 and at 860 x 600: the detail column above the
// now-playing bar.
const QSize kDetailSizes[] = {
    {879, 614},
    {639, 494}
};

class StationLayoutTest : public StationUiTest {
protected:
    void SetUp() override {
        StationUiTest::SetUp();
        RecordingDot::setAnimationsEnabled(false);
        const long long now = QDateTime::currentSecsSinceEpoch();
        station.setLive(stationscenes::live(now));
        station.setHistory(stationscenes::history(now));
        station.setClips(stationscenes::clips(now));
        station.setAlerts(stationscenes::alerts(now));
    }

    // Shows `widget` at each size (or at its own size) in both appearances and expects the
    // audit to find nothing.
    void expectClean(QWidget* widget, const QString& name, bool sheet = false) {
        const QString shots = qEnvironmentVariable("SONDRELIX_SHEET_SHOTS");
        for (const bool dark : {false, true}) {
            applyAppearance(dark);
            for (const QSize& size : kDetailSizes) {
                const QString shot = name
                                     + (sheet ? QString() : QStringLiteral("-%1").arg(size.width()))
                                     + (dark ? QStringLiteral("-dark") : QStringLiteral("-light"));
                SCOPED_TRACE(shot.toStdString());
                if (!sheet) {
                    widget->resize(size);
                }
                widget->show();
                spin(150);
                if (!shots.isEmpty()) {
                    QDir().mkpath(shots);
                    widget->grab().save(shots + QLatin1Char('/') + shot + QStringLiteral(".png"));
                }
                const QStringList problems = LayoutAuditScan::problems({widget});
                EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
                if (sheet) {
                    break;
                }
            }
        }
        applyAppearance(false);
    }
};

TEST_F(StationLayoutTest, ScreenInEveryState) {
    makeStore();
    const PairedStation paired = pairedFake();
    store->rename(paired, QStringLiteral("Roof station"));
    ASSERT_TRUE(waitFor([&] { return store->live().count(paired.id) > 0; }));
    StationScreen screen(store.get(), paired.id);
    screen.setAutoFillBackground(true);
    expectClean(&screen, QStringLiteral("station-live"));

    for (const auto& [tab, name] : {
             std::pair{StationTab::activity,   "activity"  },
             std::pair{StationTab::recordings, "recordings"},
             std::pair{StationTab::alerts,     "alerts"    }
    }) {
        screen.setTab(tab);
        spin(800);  // the tab's first answer
        expectClean(&screen, QStringLiteral("station-") + QLatin1String(name));
    }

    screen.setTab(StationTab::live);
    screen.toggleListening();
    ASSERT_TRUE(waitFor(
        [&] { return store->listener() && store->listener()->state().isListening(); }, 15000));
    spin(500);
    expectClean(&screen, QStringLiteral("station-listening"));
    store->stopListening();

    station.stop();
    // The store is not started here, so nothing polls on its own; the poll that stopListening()
    // asked for may have been answered before the stop. Poll until one meets the stopped station.
    ASSERT_TRUE(waitFor(
        [&] {
            store->refresh();  // skipped while a poll is under way
            return screen.body() == StationBody::offline;
        },
        15000));
    expectClean(&screen, QStringLiteral("station-offline"));
    StationStoreTestAccess::suggest(*store, paired.id, QStringLiteral("192.168.100.157"), 8457);
    spin(100);
    expectClean(&screen, QStringLiteral("station-offline-suggested"));
}

// A station named at length, as people name a station by where it stands: its header, Live tab
// and the listening panel, whose notice names the station, in both appearances at both sizes.
TEST_F(StationLayoutTest, LongNameWhileListening) {
    makeStore();
    const PairedStation paired = pairedFake();
    store->rename(paired,
                  QStringLiteral("Roof/East, the mast above the old harbour master's office"));
    ASSERT_TRUE(waitFor([&] { return store->live().count(paired.id) > 0; }));
    StationScreen screen(store.get(), paired.id);
    screen.setAutoFillBackground(true);
    expectClean(&screen, QStringLiteral("station-long-name-live"));
    screen.toggleListening();
    ASSERT_TRUE(waitFor(
        [&] { return store->listener() && store->listener()->state().isListening(); }, 15000));
    spin(500);
    expectClean(&screen, QStringLiteral("station-long-name-listening"));
    store->stopListening();
}

// The header's status line beside a station named at length: only the receiver's name (the
// station's choice) may be cut, never the program's own words after it, with the title row full
// of the long name and, while listening, the wider "Stop listening". Beside the listening panel at
// 1100 x 720 the line was cut to "RSP1 on the roof · scanning · 2 on ai…".
TEST_F(StationLayoutTest, StatusLineKeepsItsWordsBesideALongName) {
    makeStore();
    const PairedStation paired = pairedFake();
    store->rename(paired,
                  QStringLiteral("Roof/East, the mast above the old harbour master's office"));
    ASSERT_TRUE(waitFor([&] { return store->live().count(paired.id) > 0; }));
    StationScreen screen(store.get(), paired.id);
    screen.setAutoFillBackground(true);
    const QString receiver = QStringLiteral("RSP1 on the roof");
    for (const bool listening : {false, true}) {
        if (listening) {
            screen.toggleListening();
            ASSERT_TRUE(waitFor(
                [&] { return store->listener() && store->listener()->state().isListening(); },
                15000));
        }
        for (const QSize& size : kDetailSizes) {
            SCOPED_TRACE(QStringLiteral("%1 at %2")
                             .arg(listening ? QStringLiteral("listening") : QStringLiteral("live"))
                             .arg(size.width())
                             .toStdString());
            screen.resize(size);
            screen.show();
            spin(150);
            // A status line changed by the last poll has its layout redone first.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
            const ScreenHeader* header = screen.header();
            const ElidedLabel* status = header->subtitleLabel();
            ASSERT_TRUE(status->text().startsWith(receiver + QStringLiteral(" · scanning · ")))
                << status->text().toStdString();
            const QString words = status->text().mid(receiver.size());
            const QString shown = status->displayedText();
            EXPECT_TRUE(shown.endsWith(words)) << shown.toStdString();
            EXPECT_EQ(status->toolTip().toStdString(),
                      (shown == status->text() ? QString() : status->text().toHtmlEscaped())
                          .toStdString());
            // Clear of the title and the action, within the header.
            const QRect line = status->geometry();
            EXPECT_FALSE(line.intersects(header->titleLabel()->geometry()));
            EXPECT_FALSE(line.intersects(header->actionButton()->geometry()));
            EXPECT_TRUE(header->rect().contains(line));
        }
    }
    store->stopListening();
}

// A log from long ago: the calls' times read as dates ("Mar 9, 2024, 16:00:12"), the widest they
// get. Beside the list's scroll bar the calls' rows once held the list 3 points wider than it
// shows.
TEST_F(StationLayoutTest, ActivityTabWithAnOldLog) {
    const long long longAgo = QDateTime::currentSecsSinceEpoch() - 400LL * 86'400;
    station.setHistory(stationscenes::history(longAgo));
    makeStore();
    const PairedStation paired = pairedFake();
    ASSERT_TRUE(waitFor([&] { return store->live().count(paired.id) > 0; }));
    StationScreen screen(store.get(), paired.id);
    screen.setAutoFillBackground(true);
    screen.setTab(StationTab::activity);
    spin(800);  // the tab's first answer
    expectClean(&screen, QStringLiteral("station-activity-old-log"));
}

TEST_F(StationLayoutTest, Sheets) {
    makeStore();
    const PairedStation paired = pairedFake();
    {
        AddressSheet sheet(store.get(), *store->station(paired.id));
        expectClean(&sheet, QStringLiteral("address-sheet"), true);
    }
    AddStationSheet add(store.get(), {});
    expectClean(&add, QStringLiteral("add-sheet-looking"), true);
    StationStore::Found kitchen;
    kitchen.id = kitchen.name = QStringLiteral("Kitchen station by the back door");
    kitchen.stationID = QStringLiteral("kitchen");
    kitchen.host = QStringLiteral("192.168.100.161");
    kitchen.port = 8457;
    kitchen.version = QStringLiteral("1.4.2");
    StationStore::Found garage;
    garage.id = garage.name = QStringLiteral("Garage");
    StationStoreTestAccess::found(*store, {kitchen, garage});
    expectClean(&add, QStringLiteral("add-sheet-pick"), true);
    add.manualButton()->click();
    add.addressField()->setText(QStringLiteral("127.0.0.1:%1").arg(station.port()));
    add.codeField()->setText(QStringLiteral("654 321"));
    add.pairButton()->click();
    ASSERT_TRUE(waitFor([&] { return !add.isBusy(); }, 15000));
    expectClean(&add, QStringLiteral("add-sheet-wrong-code"), true);
    station.stop();
    add.pairButton()->click();
    ASSERT_TRUE(waitFor([&] { return !add.isBusy(); }, 15000));
    expectClean(&add, QStringLiteral("add-sheet-no-answer"), true);
}

}  // namespace

// SPDX-License-Identifier: MIT
// The add-station and address sheets against the fake station.
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>

#include "station_ui_fixture.h"
#include "ui/station/add_station_sheet.h"
#include "ui/station/address_sheet.h"
#include "ui/station/found_row.h"

namespace {

using fakestation::Scripted;
using stationtest::waitFor;

// Adds one helper to the station fixture. A test calls makeStore() before typedSheet(), because
// the sheet is built on the store.
class SheetsTest : public StationUiTest {
protected:
    // A sheet on the typed-address step with the fake's address and `code`.
    AddStationSheet* typedSheet(const QString& code, std::optional<QString>* opened) {
        // The sheet deletes itself once it is done, so callers hold it in a QPointer and watch
        // that turn null. The callback keeps the caller's pointer, so the optional has to live
        // until the pairing ends, which can be after the sheet is gone.
        auto* sheet =
            new AddStationSheet(store.get(), [opened](const QString& id) { *opened = id; });
        sheet->show();
        sheet->manualButton()->click();
        EXPECT_TRUE(sheet->isPairStep());
        // The address is typed as a full URL with a path, so pairing through it also shows that
        // the scheme and the path are tolerated.
        typeText(sheet->addressField(),
                 QStringLiteral("http://127.0.0.1:%1/x").arg(station.port()));
        typeText(sheet->codeField(), code);
        return sheet;
    }
};

TEST_F(SheetsTest, PairingByAddressStoresTheStationAndHandsBackItsId) {
    makeStore();
    std::optional<QString> opened;
    QPointer<AddStationSheet> sheet = typedSheet(QStringLiteral("123 4567"), &opened);
    // Seven characters leave room for six digits and the space, so the extra 7 is dropped.
    EXPECT_EQ(sheet->codeField()->text(), QStringLiteral("123 456"));  // cut to seven
    ASSERT_TRUE(sheet->pairButton()->isEnabled());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    // sendEvent delivers the key before it returns, which is why the busy state can be checked on
    // the next line without waiting.
    QApplication::sendEvent(sheet->codeField(), &enter);  // Return presses Pair
    EXPECT_TRUE(sheet->isBusy());
    EXPECT_FALSE(sheet->pairButton()->isEnabled());
    ASSERT_TRUE(waitFor([&] { return opened.has_value(); }));
    EXPECT_EQ(*opened, QStringLiteral("station-7"));
    EXPECT_TRUE(store->station(QStringLiteral("station-7")).has_value());
    EXPECT_TRUE(waitFor([&] { return sheet.isNull(); }));
}

// Finds the warning by object name among the visible top-level widgets. Hidden ones are skipped,
// so a box that was closed but not yet deleted doesn't count as showing.
QMessageBox* keyNotKeptBox() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == QLatin1String("keyNotKept") && widget->isVisible()) {
            return qobject_cast<QMessageBox*>(widget);
        }
    }
    return nullptr;
}

// Paired, but neither the keyring nor the private file took the key: the pairing says so, and
// what to expect, instead of leaving the surprise for the next start.
TEST_F(SheetsTest, AKeyKeptNowhereIsSaidAtPairing) {
    // Both places for the key are set to refuse before the store is made. The test keeps its hold
    // on the file's state so that it can let writes through later.
    keys->refuseWrites = true;
    fileKeys = std::make_shared<stationtest::MemoryVaultState>();
    fileKeys->refuseWrites = true;
    makeStore();
    std::optional<QString> opened;
    QPointer<AddStationSheet> sheet = typedSheet(QStringLiteral("123456"), &opened);
    sheet->pair();
    // The id is handed back even though the key was kept nowhere: the pairing itself succeeded.
    ASSERT_TRUE(waitFor([&] { return opened.has_value(); }));
    EXPECT_TRUE(waitFor([&] { return sheet.isNull(); }));
    QMessageBox* box = keyNotKeptBox();
    ASSERT_NE(box, nullptr);
    // The box shows a station's name and an error text, and plain text keeps markup in them from
    // being rendered.
    EXPECT_EQ(box->textFormat(), Qt::PlainText);
    EXPECT_TRUE(
        box->text().startsWith(QStringLiteral("Sondrelix couldn't keep the key for Roof/East.")))
        << box->text().toStdString();
    EXPECT_TRUE(box->text().contains(QStringLiteral("refused by the test")));
    EXPECT_TRUE(box->text().contains(QStringLiteral("pair again")));
    box->close();
    // Deferred deletes are not delivered by ordinary event processing outside a running loop, so
    // they are sent by hand to clear the closed box before the second half looks for one.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    // Kept in the file this time: nothing to say.
    {
        // The store is in use by now, so the flag is changed under the state's lock. The keyring
        // still refuses, which leaves the file as the one place that takes the key.
        std::lock_guard lock(fileKeys->lock);
        fileKeys->refuseWrites = false;
    }
    // Without this reset the wait below would pass at once on the id from the first pairing.
    opened.reset();
    sheet = typedSheet(QStringLiteral("123456"), &opened);
    sheet->pair();
    ASSERT_TRUE(waitFor([&] { return opened.has_value(); }));
    // The check is for something that must not appear, so a box that comes up slightly late gets
    // time to show.
    stationtest::spin(50);
    EXPECT_EQ(keyNotKeptBox(), nullptr);
}

TEST_F(SheetsTest, FoundStationsListAndPairThePickedOne) {
    makeStore();
    std::optional<QString> opened;
    QPointer<AddStationSheet> sheet =
        new AddStationSheet(store.get(), [&](const QString& id) { opened = id; });
    sheet->show();
    EXPECT_EQ(sheet->width(), AddStationSheet::kWidth);
    EXPECT_TRUE(sheet->foundRows().empty());

    StationStore::Found ready;
    // The markup in the name is deliberate input: the row's accessible name has to carry it
    // unchanged.
    ready.id = ready.name = QStringLiteral("Roof <b>East</b>");
    ready.stationID = QStringLiteral("station-7");
    ready.host = QStringLiteral("127.0.0.1");
    ready.port = station.port();
    ready.version = QStringLiteral("1.4");
    StationStore::Found resolving;
    resolving.id = resolving.name = QStringLiteral("Attic");
    // Roof is passed first and Attic second, but the rows come back as Attic, then Roof. Attic has
    // neither host nor port, so its row is disabled and clicking it leaves the sheet on the list.
    StationStoreTestAccess::found(*store, {ready, resolving});

    // Sorted by name; a station whose address is not known yet cannot be picked.
    ASSERT_EQ(sheet->foundRows().size(), 2u);
    FoundRow* attic = sheet->foundRows()[0];
    FoundRow* roof = sheet->foundRows()[1];
    EXPECT_EQ(attic->found().name, QStringLiteral("Attic"));
    EXPECT_FALSE(attic->isEnabled());
    attic->click();
    EXPECT_FALSE(sheet->isPairStep());
    EXPECT_EQ(roof->accessibleName(), QStringLiteral("Roof <b>East</b>"));
    ASSERT_TRUE(roof->isEnabled());

    roof->click();
    ASSERT_TRUE(sheet->isPairStep());
    // A picked station brings its own address, so the field for typing one is hidden. Pair stays
    // disabled until a code is entered.
    EXPECT_FALSE(sheet->addressField()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->dashboardButton()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->pairButton()->isEnabled());
    EXPECT_EQ(sheet->width(), AddStationSheet::kWidth);  // the pair step keeps the width
    typeText(sheet->codeField(), QString::fromStdString(station.identity().code));
    sheet->pairButton()->click();
    ASSERT_TRUE(waitFor([&] { return opened.has_value(); }));
    EXPECT_EQ(*opened, QStringLiteral("station-7"));
    EXPECT_EQ(station.requests("POST", "/api/remote/pair").size(), 1u);

    // Once paired, the station leaves the list of another sheet.
    AddStationSheet next(store.get(), {});
    // The entry for station-7 is gone because the store now holds that station, and only Attic
    // remains.
    ASSERT_EQ(next.foundRows().size(), 1u);
    EXPECT_EQ(next.foundRows()[0]->found().name, QStringLiteral("Attic"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(SheetsTest, FailuresShowTheStoresMessageAndKeepTheFields) {
    makeStore();
    std::optional<QString> opened;
    QPointer<AddStationSheet> sheet = typedSheet(QStringLiteral("654321"), &opened);
    sheet->pairButton()->click();
    ASSERT_TRUE(waitFor([&] { return !sheet->isBusy(); }));
    // A wrong code ends the attempt with the sheet still open and the code still in its field,
    // ready to be corrected.
    EXPECT_EQ(sheet->problemLabel()->text(),
              QStringLiteral("That code didn't match. Check the code on the station."));
    EXPECT_EQ(sheet->codeField()->text(), QStringLiteral("654321"));

    // Read before the fake stops, because the expected message names the port.
    const int port = station.port();
    station.stop();
    sheet->pairButton()->click();
    EXPECT_TRUE(sheet->problemLabel()->text().isEmpty());  // cleared before the new attempt
    ASSERT_TRUE(waitFor([&] { return !sheet->isBusy(); }, 10000));
    EXPECT_EQ(sheet->problemLabel()->text(),
              QStringLiteral("No Sondrelix Station answered at 127.0.0.1:%1. Check the address, "
                             "and that the station is on.")
                  .arg(port));
    EXPECT_FALSE(opened);
    sheet->back();
    EXPECT_FALSE(sheet->isPairStep());
    EXPECT_TRUE(sheet->problemLabel()->text().isEmpty());
    // Neither failure nor going back closes the sheet, so the test has to delete it.
    delete sheet;
}

TEST_F(SheetsTest, CancelMidPairingStillHandsBackTheId) {
    makeStore();
    // The delayed first answer holds the pairing open for 400 ms, so that the cancel below lands
    // in the middle of it.
    station.once(
        "GET /api/remote/hello",
        Scripted(200,
                 R"({"app":"Sondrelix Station","version":"1.4.0","api":1,"id":"station-7",)"
                 R"("name":"Roof/East","paired":false})",
                 "application/json", {}, std::chrono::milliseconds(400)));
    std::optional<QString> opened;
    QPointer<AddStationSheet> sheet = typedSheet(QStringLiteral("123456"), &opened);
    sheet->pairButton()->click();
    ASSERT_TRUE(sheet->isBusy());
    sheet->reject();  // Cancel: the sheet goes, the pairing goes on
    ASSERT_TRUE(waitFor([&] { return sheet.isNull(); }));
    ASSERT_TRUE(waitFor([&] { return opened.has_value(); }));
    EXPECT_EQ(*opened, QStringLiteral("station-7"));
}

TEST_F(SheetsTest, AddressSheetRoundTripsAndRefusesUnusableAddresses) {
    makeStore();
    // This copy keeps the address from the time of pairing. The checks below therefore read the
    // station from the store again by its id.
    const PairedStation paired = pairedFake();
    const struct {
        QString host;
        std::int64_t port;
    } rows[] = {
        {QStringLiteral("roof.local"),   8457},
        {QStringLiteral("192.168.1.40"), 8500},
        {QStringLiteral("fd00::12"),     9000}
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.host.toStdString());
        store->setAddress(paired, row.host, row.port);
        auto* sheet = new AddressSheet(store.get(), *store->station(paired.id));
        // Saving parses the text the sheet itself filled in, so the address has to survive being
        // written out and read back, IPv6 included.
        sheet->save();  // unchanged fields
        const auto after = store->station(paired.id);
        EXPECT_EQ(after->host, row.host);
        EXPECT_EQ(after->port, row.port);
        EXPECT_EQ(after->name, QStringLiteral("Roof/East"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // A new name with a cleared address: the name changes, the address stays.
    auto* sheet = new AddressSheet(store.get(), *store->station(paired.id));
    sheet->addressField()->clear();
    // Two spaces are stored as they are: the name is neither trimmed nor treated as empty.
    sheet->nameField()->setText(QStringLiteral("  "));
    sheet->save();
    EXPECT_EQ(store->station(paired.id)->name, QStringLiteral("  "));
    EXPECT_EQ(store->station(paired.id)->host, QStringLiteral("fd00::12"));

    // A port out of range is refused and the sheet stays open.
    QPointer<AddressSheet> bad = new AddressSheet(store.get(), *store->station(paired.id));
    // Shown first, because the visibility check after saving would mean nothing for a sheet that
    // was never open.
    bad->show();
    bad->addressField()->setText(QStringLiteral("roof.local:99999"));
    bad->save();
    EXPECT_TRUE(bad->isVisible());
    EXPECT_FALSE(bad->problemLabel()->text().isEmpty());
    // Ports end at 65535, so 99999 is refused and the 9000 from the loop's last row stays in the
    // store.
    EXPECT_EQ(store->station(paired.id)->port, 9000);
    delete bad;

    // A suggested address comes pre-filled.
    AddressSheet suggested(store.get(), *store->station(paired.id),
                           QStringLiteral("10.0.0.7:8457"));
    // The store still holds fd00::12 and 9000, so the suggestion takes the place of the stored
    // address in the field.
    EXPECT_EQ(suggested.addressField()->text(), QStringLiteral("10.0.0.7:8457"));
}

}  // namespace

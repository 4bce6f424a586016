// SPDX-License-Identifier: MIT
// The Transmitters screen over the activity fixture, laid out at the sizes the window gives it.

#include <optional>

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "activity_fixture.h"
#include "core/engine/radio_engine.h"
#include "scan_on_and_off.h"
#include "ui/design/card.h"
#include "ui/design/scroll.h"
#include "ui/transmitters/transmitter_detail.h"
#include "ui/transmitters/transmitter_list_model.h"
#include "ui/transmitters/transmitter_row_delegate.h"
#include "ui/transmitters/transmitter_rules.h"
#include "ui/transmitters/transmitter_screen.h"
#include "window_mouse.h"

namespace {

template <typename T>
T* ancestorOf(QWidget* w) {
    for (QWidget* up = w ? w->parentWidget() : nullptr; up; up = up->parentWidget()) {
        if (auto* hit = qobject_cast<T*>(up)) {
            return hit;
        }
    }
    return nullptr;
}

class TransmittersLayout : public ::testing::Test {
protected:
    TransmittersLayout() {
        uiTestApp();
        fx = activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("a.json")), {});
        const Timestamp now = addSeconds(*fx->now, 120);
        clock = [now] { return now; };
        ctx.activityLog = fx->log.get();
    }

    QTemporaryDir dir;
    std::unique_ptr<activityfixture::FixtureLog> fx;
    WallClock clock;
    AppContext ctx;
};

// Side by side with the list the detail pane scrolls inside its whole card; it was once a strip
// a few lines high at the top of an empty card. Stacked under the list (the smallest window) it
// shows whole and the screen scrolls as one; it was a box of about 150 points with a scroll bar
// of its own under a list of three rows with another.
TEST_F(TransmittersLayout, DetailPaneTakesItsWholeCard) {
    const struct {
        const char* name;
        QSize size;
    } kSizes[] = {
        {"window 1100x720",  {864, 600} },
        {"window 1920x1080", {1684, 960}},
        {"window 860x600",   {624, 480} },
    };
    const auto tower = fx->log->transmitters().on(118'100'000);
    ASSERT_FALSE(tower.empty());
    for (const auto& row : kSizes) {
        SCOPED_TRACE(row.name);
        TransmittersScreen screen(ctx, nullptr, clock, QTimeZone::utc());
        screen.resize(row.size);
        screen.show();
        screen.select(tower.front().id);
        QApplication::processEvents();
        TransmitterDetail* detail = screen.detail();
        ASSERT_NE(detail, nullptr);
        auto* scroll = ancestorOf<Scroll>(detail);
        auto* card = ancestorOf<Card>(detail);
        ASSERT_NE(scroll, nullptr);
        ASSERT_NE(card, nullptr);
        EXPECT_GT(card->height(), 150);
        if (scroll->isAncestorOf(screen.view())) {
            // Stacked: one scroll for the list and the pane, the pane whole.
            EXPECT_LT(card->mapTo(&screen, QPoint(0, 0)).y(),
                      screen.view()->mapTo(&screen, QPoint(0, screen.view()->height())).y() + 40);
            EXPECT_GE(detail->height(), detail->sizeHint().height());
            EXPECT_GE(card->height(), detail->sizeHint().height() + 2 * Card::kDefaultPadding - 1);
            continue;
        }
        EXPECT_NE(row.size, QSize(624, 480)) << "the smallest window scrolls as one";
        EXPECT_GE(scroll->height(), card->height() - 2 * Card::kDefaultPadding - 1);
        EXPECT_GE(scroll->scrollArea()->viewport()->height(),
                  std::min(detail->sizeHint().height(), scroll->height()));
    }
}

// Each stat tile sets its value and its detail on one line, at every window size: in the
// smallest window the Type tile read "Handheld or" over "vehicle".
TEST_F(TransmittersLayout, StatTilesSetEachTextOnOneLine) {
    const struct {
        const char* name;
        QSize size;
    } kSizes[] = {
        {"window 1100x720",  {864, 600} },
        {"window 1920x1080", {1684, 960}},
        {"window 860x600",   {624, 480} },
    };
    std::optional<QUuid> mobile;
    for (const auto& [id, t] : fx->log->transmitters().all()) {
        if (t.kind() == Transmitter::Kind::mobile) {
            mobile = id;
            break;
        }
    }
    ASSERT_TRUE(mobile);
    for (const auto& row : kSizes) {
        SCOPED_TRACE(row.name);
        TransmittersScreen screen(ctx, nullptr, clock, QTimeZone::utc());
        screen.resize(row.size);
        screen.show();
        screen.select(*mobile);
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        ASSERT_NE(screen.detail(), nullptr);
        const QList<QLabel*> texts = screen.detail()->tileGrid()->findChildren<QLabel*>();
        ASSERT_GE(texts.size(), 18);
        bool typeSeen = false;
        for (const QLabel* text : texts) {
            SCOPED_TRACE(text->text().toStdString());
            typeSeen = typeSeen || text->text() == QStringLiteral("Handheld or vehicle");
            EXPECT_LE(QFontMetricsF(text->font()).horizontalAdvance(text->text()),
                      text->contentsRect().width());
        }
        EXPECT_TRUE(typeSeen);
    }
}

// Stacked in the smallest window (the list above the detail) the list still shows three whole
// rows, also with a banner over the screen; at 0.4 of the height it showed two and a half, or one
// and a half with less room.
TEST_F(TransmittersLayout, StackedListShowsThreeRows) {
    for (const QSize size : {QSize(624, 497), QSize(624, 460)}) {
        SCOPED_TRACE(size.height());
        TransmittersScreen screen(ctx, nullptr, clock, QTimeZone::utc());
        screen.resize(size);
        screen.show();
        QApplication::processEvents();
        QListView* view = screen.view();
        const int row = view->visualRect(screen.model()->index(0)).height();
        ASSERT_GT(row, 0);
        EXPECT_GE(view->viewport()->height(), 3 * row - 4);  // the last gap may be cut
        ASSERT_NE(screen.detail(), nullptr);
        EXPECT_GT(ancestorOf<Card>(screen.detail())->height(), 120);
    }
}

// The list is rebuilt, and may re-sort, whenever the log changes. A click selects the
// transmitter its button went down on, although another row stands there when it comes up.
TEST_F(TransmittersLayout, ClickSelectsTheRowPressedWhileTheListReSorts) {
    TransmittersScreen screen(ctx, nullptr, clock, QTimeZone::utc());
    screen.resize(864, 600);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&screen));
    auto list = transmitterList(fx->log->transmitters(), false, std::nullopt);
    ASSERT_GE(list.size(), 3u);
    QListView* view = screen.view();
    const QUuid second = screen.model()->row(1).id();
    WindowMouse mouse(&screen);
    const QPoint at =
        mouse.at(view->viewport(), view->visualRect(screen.model()->index(1)).center());
    mouse.press(at);
    std::rotate(list.begin(), list.begin() + 1, list.end());
    screen.model()->setRows(list, std::nullopt);
    ASSERT_NE(screen.model()->row(1).id(), second);
    mouse.release(at);
    EXPECT_EQ(screen.selected(), second);
}

// Lays out what a refresh built, as the event loop does before it paints.
void settle() {
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
}

// A long name shows from its start, cut at its end, in the smallest window and the largest,
// when the pane is built and after a rename with Return; a short one shows whole. The field's
// own scrolling showed the end of a long name with its start out of view, and a field that kept
// the focus after Return showed the name cut mid-word at its edge.
TEST_F(TransmittersLayout, LongNameShowsItsStart) {
    const auto tower = fx->log->transmitters().on(118'100'000);
    ASSERT_FALSE(tower.empty());
    const QUuid id = tower.front().id;
    const QString longName =
        QStringLiteral("Coastguard rescue coordination centre at the old harbour");
    const QString renamed =
        QStringLiteral("Harbour master's launch, the one with the broken aerial on its mast");
    for (const QSize size : {QSize(624, 480), QSize(1684, 960)}) {
        SCOPED_TRACE(size.width());
        fx->log->renameTransmitter(id, longName);
        TransmittersScreen screen(ctx, nullptr, clock, QTimeZone::utc());
        screen.resize(size);
        screen.show();
        screen.select(id);
        settle();
        TransmitterDetail* detail = screen.detail();
        ASSERT_NE(detail, nullptr);
        const QFontMetricsF metrics(detail->nameField()->font());
        const auto expectShowsStart = [&](const QString& name) {
            const QString shown = detail->shownName();
            if (metrics.horizontalAdvance(name) <= detail->nameField()->width() - 8) {
                EXPECT_EQ(shown, name);
                return;
            }
            ASSERT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
            EXPECT_TRUE(name.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
            EXPECT_GE(shown.size(), 8) << shown.toStdString();
        };
        expectShowsStart(longName);

        QLineEdit* field = detail->nameField();
        QApplication::setActiveWindow(&screen);
        field->setFocus();
        ASSERT_TRUE(field->hasFocus());
        field->selectAll();
        QTest::keyClicks(field, renamed);
        QTest::keyClick(field, Qt::Key_Return);
        // Return ends the edit: the field lets go of the focus by itself.
        EXPECT_FALSE(field->hasFocus());
        settle();
        detail = screen.detail();
        ASSERT_NE(detail, nullptr);
        expectShowsStart(renamed);
        EXPECT_EQ(fx->log->transmitters().all().at(id).name, renamed);
        // The pane built afresh for the stored name shows it the same way.
        screen.select(tower.size() > 1 ? tower[1].id : id);
        screen.select(id);
        settle();
        detail = screen.detail();
        ASSERT_NE(detail, nullptr);
        expectShowsStart(renamed);
    }
}

// Another transmitter gets a pane shown from its top, whatever the previous one was scrolled to;
// the same transmitter's pane keeps its place while it stays. Beside the list the pane scrolls;
// stacked under it (the smallest window) the screen does.
TEST_F(TransmittersLayout, AnotherTransmitterStartsAtTheTop) {
    const auto list = transmitterList(fx->log->transmitters(), false, std::nullopt);
    ASSERT_GE(list.size(), 2u);
    for (const QSize size : {QSize(864, 400), QSize(624, 480)}) {
        SCOPED_TRACE(size.width());
        TransmittersScreen screen(ctx, nullptr, clock, QTimeZone::utc());
        screen.resize(size);
        screen.show();
        screen.select(list[0]->id);
        QApplication::processEvents();
        ASSERT_NE(screen.detail(), nullptr);
        QScrollArea* area = ancestorOf<Scroll>(screen.detail())->scrollArea();
        QScrollBar* bar = area->verticalScrollBar();
        ASSERT_GT(bar->maximum(), 0);
        const auto topInView = [&] {
            const QPoint top = screen.detail()->mapTo(area->viewport(), QPoint(0, 0));
            return top.y() >= 0 && top.y() < area->viewport()->height() / 2;
        };
        bar->setValue(bar->maximum());
        ASSERT_FALSE(topInView());
        screen.select(list[0]->id);
        QApplication::processEvents();
        EXPECT_EQ(bar->value(), bar->maximum());
        screen.select(list[1]->id);
        QApplication::processEvents();
        ASSERT_NE(screen.detail(), nullptr);
        EXPECT_EQ(screen.detail()->transmitterId(), list[1]->id);
        EXPECT_TRUE(topInView());
    }
}

// A row is marked on the air only while the scan runs: after a stop nothing is heard, and nothing
// repaints the list to take a mark off as it ages. Once every row kept its "on air" after a stop.
// The real engine scans the emulated receiver; the screen follows it as it follows a user's Start
// and Stop.
TEST_F(TransmittersLayout, OnAirOnlyWhileScanning) {
    scantest::EmulatedRadio emulated;
    RadioEngine& radio = emulated.engine();
    ASSERT_FALSE(radio.devices().empty());
    ctx.radio = &radio;
    Timestamp now = *fx->now;
    TransmittersScreen screen(
        ctx, nullptr, [&now] { return now; }, QTimeZone::utc());
    screen.resize(864, 600);
    screen.show();
    QApplication::processEvents();
    const TransmitterListModel& model = *screen.model();
    const TransmitterRowDelegate& delegate = *screen.rowDelegate();
    ASSERT_GE(model.rowCount(), 2);
    // The last transmitter heard, 2 s later; and one last heard long before.
    const scantest::HeardRows heard = scantest::latestAndEarliest(
        model.rowCount(), [&](int i) { return model.row(i).t.lastHeard; });
    now = addSeconds(model.row(heard.latest).t.lastHeard, 2);
    const QUuid heardNow = model.row(heard.latest).id();
    const QUuid heardBefore = model.row(heard.earliest).id();
    ASSERT_GE(secondsBetween(model.row(heard.earliest).t.lastHeard, now), 60);

    scantest::expectOnAirOnlyWhileScanning(radio, [&](bool latest) -> std::optional<bool> {
        const int row = model.rowOf(latest ? heardNow : heardBefore);
        if (row < 0) {
            return std::nullopt;
        }
        return delegate.showsOnAir(row);
    });
    ctx.radio = nullptr;
}

}  // namespace

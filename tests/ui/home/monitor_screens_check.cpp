// SPDX-License-Identifier: MIT
// The activity, transmitters and home screens over real activity logs: what they call, what they
// build, and that one sweep's several change signals make one refresh.

#include <functional>

#include <QComboBox>
#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolTip>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "activity_fixture.h"
#include "core/common/atomic_file.h"
#include "core/platform/notifier.h"
#include "ui/activity/activity_channel_delegate.h"
#include "ui/activity/activity_channel_list.h"
#include "ui/activity/activity_channel_model.h"
#include "ui/activity/activity_patterns_card.h"
#include "ui/activity/activity_refresh.h"
#include "ui/activity/activity_rules.h"
#include "ui/activity/activity_screen.h"
#include "ui/activity/activity_week_heatmap.h"
#include "ui/design/buttons.h"
#include "ui/design/dock_controls.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/screen_header.h"
#include "ui/design/scroll.h"
#include "ui/design/type_scale.h"
#include "ui/home/home_screen.h"
#include "ui/transmitters/transmitter_detail.h"
#include "ui/transmitters/transmitter_fingerprint.h"
#include "ui/transmitters/transmitter_list_model.h"
#include "ui/transmitters/transmitter_rules.h"
#include "ui/transmitters/transmitter_screen.h"

namespace {

// Drives the activity, transmitters and home screens with synthetic clicks, keys and help events,
// then checks both what the widgets show and what the log holds. Each fixture test gets its own
// log in a temporary directory and a clock that stands still, so ages and "last day" counts don't
// drift. The context lends the log to the screens, which write to it and hear of its changes.
// Those changes are gathered until the event loop turns, so a test that changes the log calls
// processEvents or refresh before it reads a view that depends on them.
class Screens : public ::testing::Test {
protected:
    Screens() {
        uiTestApp();
        fx = activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("a.json")), {});
        // Two minutes past the fixture's own time, so what it logged lies in the past for the
        // screens.
        now = addSeconds(*fx->now, 120);
        ctx.activityLog = fx->log.get();
    }
    WallClock clock() const {
        // The time is copied into the clock, so moving "now" affects just the clocks made
        // afterwards. A test that wants a later day must change it before it builds its screen.
        const Timestamp t = now;
        return [t] { return t; };
    }
    ActivityLog& log() { return *fx->log; }

    // Declared ahead of the log so that it is destroyed after it: the log's directory is still
    // there while the log is torn down. The screens are locals of the tests and go before both.
    QTemporaryDir dir;
    std::unique_ptr<activityfixture::FixtureLog> fx;
    Timestamp now;
    AppContext ctx;
};

// Clicks at a point of a row of a list view's viewport.
void clickRow(QListView* view, int row, QPointF at) {
    // visualRect answers in the viewport's coordinates, and the viewport is also the widget that
    // receives a view's mouse events. The point is an offset from the row's top left corner.
    const QRect r = view->visualRect(view->model()->index(row, 0));
    clickAt(view->viewport(), (r.topLeft() + at).toPoint());
}

TEST_F(Screens, ActivityListSelectsWatchesAndForgets) {
    ActivityScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    screen.show();
    QListView* view = screen.list()->view();
    auto* model = screen.list()->model();
    ASSERT_EQ(model->rowCount(), 8);
    // The frequency is the channel's key in the log. Row numbers shift when channels are forgotten
    // or sorted, so the checks below hold on to the key.
    const double first = model->row(0).frequency;

    // A click on the row selects its channel; the patterns take the channel's scope.
    clickRow(view, 0, {120, 25});
    EXPECT_EQ(screen.selected(), first);
    EXPECT_TRUE(screen.patterns()->wholeBandButton()->isVisibleTo(&screen));
    // A second click on the selected row takes the selection back, which leaves the bell check
    // below starting from none.
    clickRow(view, 0, {120, 25});
    EXPECT_EQ(screen.selected(), std::nullopt);

    // The bell watches the channel without selecting it.
    const auto l = ActivityChannelDelegate::layout(view->visualRect(model->index(0, 0)));
    clickAt(view->viewport(), l.bell.center().toPoint());
    EXPECT_TRUE(log().channels().at(first).alert);
    EXPECT_EQ(screen.selected(), std::nullopt);

    // Forgetting the selected channel from its menu keeps the selection; the scope falls back.
    screen.selectChannel(first);
    QMenu* menu = screen.list()->menuForRow(0);
    // The separator counts as an action: watching, listening, the separator, then forgetting at
    // index 3. The first one reads "Stop watching" because the bell click above turned the alert
    // on.
    ASSERT_EQ(menu->actions().size(), 4);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Stop watching"));
    menu->actions()[3]->trigger();
    EXPECT_EQ(log().channels().count(first), 0u);
    EXPECT_EQ(screen.selected(), first);
    // Called directly instead of waiting for the event loop, so the model drops from eight rows to
    // seven at once.
    screen.refresh();
    EXPECT_EQ(model->rowCount(), 7);

    // "Forget everything": empty log, no selection, the band kept.
    screen.chooseBand(QStringLiteral("air"));
    screen.list()->clearButton()->click();
    // The click returns with the question still open, so the test can look up the box and answer
    // it. Were the box run in a loop of its own, this line wouldn't be reached.
    QMessageBox* box = screen.list()->confirmation();
    ASSERT_NE(box, nullptr);
    QAbstractButton* forget = nullptr;
    for (QAbstractButton* b : box->buttons()) {
        // Found by its text, since the order of a message box's buttons varies with the platform's
        // style.
        if (b->text() == QStringLiteral("Forget everything")) {
            forget = b;
        }
    }
    ASSERT_NE(forget, nullptr);
    forget->click();
    EXPECT_TRUE(log().channels().empty());
    // Unlike forgetting a single channel, which kept the selection above, emptying the log clears
    // it.
    EXPECT_EQ(screen.selected(), std::nullopt);
    EXPECT_EQ(screen.band(), QStringLiteral("air"));
    EXPECT_TRUE(screen.patterns()->showsEmptyState());
}

// With nothing logged, "No history yet" shows whole: in the window's narrowest, shortest size the
// cards stack, each as tall as what it holds; with room the placeholder stays 160 tall.
TEST(EmptyActivity, BusiestTimesPlaceholderShowsWhole) {
    uiTestApp();
    const struct {
        const char* name;
        QSize size;  // the screen's part of the window
        bool roomy;
    } rows[] = {
        {"stacked_in_860x600",       QSize(640, 540), false},
        {"side_by_side_in_1100x720", QSize(880, 660), true },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // A context without any log: the screen has to build its empty state from that alone.
        AppContext none;
        ActivityScreen screen(
            none, nullptr, [] { return fromUnixSeconds(1'800'000'000); }, QTimeZone::utc());
        screen.resize(row.size);
        screen.show();
        QApplication::processEvents();
        ASSERT_TRUE(screen.patterns()->showsEmptyState());
        auto* empty = screen.patterns()->findChild<EmptyState*>();
        ASSERT_NE(empty, nullptr);
        // Within the patterns card, and the card within what the screen scrolls.
        const QWidget* card = screen.patterns()->parentWidget();
        const QWidget* content = screen.body()->content();
        // The cast gives both labels one pointer type, which the braced list needs to be looped
        // over.
        for (const QWidget* part : {static_cast<const QWidget*>(empty->titleLabel()),
                                    static_cast<const QWidget*>(empty->textLabel())}) {
            // The label's rectangle is moved into the card's coordinates before the comparison; a
            // label pushed below the card's edge would otherwise look fine in its own.
            const QRect at(part->mapTo(card, QPoint(0, 0)), part->size());
            EXPECT_TRUE(card->rect().contains(at))
                << at.y() << "+" << at.height() << " in " << card->height();
        }
        // Measured against the scrolled content and not the visible part: in the small size the
        // card may lie below the fold, as long as scrolling can reach it.
        EXPECT_TRUE(
            content->rect().contains(QRect(card->mapTo(content, QPoint(0, 0)), card->size())));
        // A layout short of room may shrink a widget below its minimum hint, and text could be cut
        // although the outer rectangles still fit.
        EXPECT_GE(screen.patterns()->height(), screen.patterns()->minimumSizeHint().height())
            << "nothing squeezed";
        if (row.roomy) {
            EXPECT_GE(empty->height(), 160);
        }
    }
}

// The row's buttons are painted hit areas: their tooltips come from help events on the view, and
// the row menu from a real right-click on it.
TEST_F(Screens, ActivityRowTooltipsAndRightClickMenu) {
    ActivityScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    screen.show();
    QApplication::processEvents();
    QListView* view = screen.list()->view();
    auto* model = screen.list()->model();
    ASSERT_GE(model->rowCount(), 2);
    const double second = model->row(1).frequency;
    // Read before anything is clicked, since the expected tooltip, the menu text and the final
    // state all follow from it.
    const bool watched = log().channels().at(second).alert;
    const auto l = ActivityChannelDelegate::layout(view->visualRect(model->index(1, 0)));

    const struct {
        const char* part;
        QPointF at;
        QString tip;
    } tips[] = {
        {"bell",         l.bell.center(),
         watched ? QStringLiteral("Watching: you'll be told when it comes on air")
                 : QStringLiteral("Alert me when this channel comes on air")                      },
        {"headphones",   l.listen.center(),  QStringLiteral("Listen")                             },
        {"hour profile", l.profile.center(), QStringLiteral("A typical day, midnight to midnight")},
    };
    for (const auto& t : tips) {
        SCOPED_TRACE(t.part);
        const QPoint at = t.at.toPoint();
        // Sending the help event straight to the viewport skips the hover delay. It carries both
        // the local and the global position, as a real one would.
        QHelpEvent help(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &help);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), t.tip);
    }
    QToolTip::hideText();

    // A right-click on the second row opens that row's menu, whatever row is current.
    view->setCurrentIndex(model->index(0, 0));
    const QPoint at = l.title.center().toPoint();
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, view->viewport()->mapToGlobal(at));
    QApplication::sendEvent(view->viewport(), &click);
    // The menu belongs to the view's own handling of the event, so the test gets hold of it as the
    // active popup.
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    QStringList texts;
    for (QAction* a : menu->actions()) {
        // A separator has no text of its own; the marker lets the comparison check its place too.
        texts << (a->isSeparator() ? QStringLiteral("--") : a->text());
    }
    EXPECT_EQ(texts, (QStringList{watched ? QStringLiteral("Stop watching")
                                          : QStringLiteral("Alert me when it's on air"),
                                  QStringLiteral("Listen"), QStringLiteral("--"),
                                  QStringLiteral("Forget this channel")}));
    menu->actions()[0]->trigger();
    // Triggering an action from code doesn't close the menu, and an open popup would go on taking
    // the input.
    menu->close();
    EXPECT_EQ(log().channels().at(second).alert, !watched);
}

// Days after the log's last entry every row reads a date ("Dec 9, 2026, 16:51"), wider than the
// "5 min ago" the slot was once sized for: the whole text shows, clear of the other texts and the
// profile.
TEST_F(Screens, ActivityRowShowsAWholeLastHeardDate) {
    // Must come before clock() below, which copies the time. Three days on, the last sighting is
    // too old for a relative text and is written as a date.
    now = addSeconds(now, 3 * 86'400);
    ActivityScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    screen.show();
    QApplication::processEvents();
    QListView* view = screen.list()->view();
    auto* model = screen.list()->model();
    auto* delegate = qobject_cast<ActivityChannelDelegate*>(view->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    ASSERT_GE(model->rowCount(), 1);
    const QString heard = lastHeardText(model->row(0).lastHeard, now);
    const double textWidth = QFontMetricsF(designFont(11)).horizontalAdvance(heard);
    // The premise of the test: if the date fitted the minimum slot, the checks below would pass
    // without the slot ever having to grow.
    ASSERT_GT(textWidth, ActivityChannelDelegate::kLastHeardMinWidth) << heard.toStdString();
    // rowLayout also takes the row, so the slot can follow that row's text; the static layout used
    // by the click tests gets no more than the rectangle.
    const auto l = delegate->rowLayout(view->visualRect(model->index(0, 0)), 0);
    EXPECT_GE(l.lastHeard.width(), textWidth) << heard.toStdString();
    for (const QRectF& part : {l.title, l.totals, l.profile}) {
        EXPECT_FALSE(part.intersects(l.lastHeard));
    }
    // A wider slot must not run under the bell either, so its right edge stays at or before the
    // bell's left.
    EXPECT_LE(l.lastHeard.right(), l.bell.left());
}

TEST_F(Screens, BandChipsChangeScopeAndSortPicker) {
    ActivityScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    // Gives the band change a selection to clear; without it the check for none would hold from
    // the start.
    screen.selectChannel(118'100'000);
    const auto chips = screen.chips();
    ASSERT_GE(chips.size(), 2);
    EXPECT_EQ(chips[0]->title(), QStringLiteral("All bands"));
    for (Chip* c : chips) {
        if (c->title() == QStringLiteral("Walkie-talkies")) {
            c->click();
        }
    }
    EXPECT_EQ(screen.band(), QStringLiteral("pmr"));
    EXPECT_EQ(screen.selected(), std::nullopt);
    EXPECT_EQ(screen.list()->model()->rowCount(), 1);
    // PMR is busiest in the evening, where the fixture put it.
    const auto p = screen.patterns()->heatmap()->profile();
    // Hours here count through the whole week, so the remainder by 24 gives the hour of the day:
    // slot 67 is day 2 at 19:00. The accepted evening runs from 18 to 22.
    const auto top = ActivityLog::busiest(p, 1);
    ASSERT_FALSE(top.empty());
    EXPECT_GE(top[0].hour % 24, 18);
    EXPECT_LT(top[0].hour % 24, 23);

    // Back to all bands first: the band chosen above lists one channel, and the order check below
    // needs two rows.
    screen.chooseBand(std::nullopt);
    QComboBox* sort = screen.list()->sortPicker();
    sort->setCurrentIndex(3);
    // Qt emits activated when a user picks an entry, not when code sets the index, so the test
    // emits it itself.
    Q_EMIT sort->activated(3);
    EXPECT_EQ(screen.sort(), ActivitySort::frequency);
    EXPECT_LT(screen.list()->model()->row(0).frequency, screen.list()->model()->row(1).frequency);
}

// The broadcast band's stations are what it has on the air: its card finds its busiest hours and
// counts the stations heard, and its list, which has no channels, says where they are.
TEST_F(Screens, BroadcastBandShowsItsStations) {
    ActivityScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.chooseBand(QStringLiteral("fm"));
    ASSERT_EQ(screen.band(), QStringLiteral("fm"));
    // The expected number comes from the same rule the screen's texts are about, so a change to
    // the fixture's stations doesn't break the test. It must be above zero, or the empty texts
    // would be checked instead.
    const int heard = stationsHeardInLastDay(log().stations(), nullptr, QStringLiteral("fm"), now);
    ASSERT_GT(heard, 0);
    EXPECT_TRUE(screen.patterns()->sentence().startsWith(QStringLiteral("Busiest on")))
        << screen.patterns()->sentence().toStdString();
    EXPECT_EQ(screen.patterns()->caption(),
              QString::number(heard) + QStringLiteral(" stations heard"));
    EXPECT_EQ(screen.list()->model()->rowCount(), 0);
    EXPECT_EQ(screen.list()->emptyState()->titleLabel()->text(),
              QString::number(heard) + QStringLiteral(" stations heard"));
}

TEST_F(Screens, OneRefreshPerLoopTurn) {
    ActivityScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    // Lets refreshes left over from building the screen run first, so that the count taken next
    // belongs to a settled screen.
    QApplication::processEvents();
    const int before = screen.refresher()->callCount();
    SweepReport r;
    r.date = now;
    r.duration = 20;
    r.presetIDs = {QStringLiteral("air")};
    // A heard channel and a station together touch several parts of the log in one call, which is
    // what makes more than one change signal.
    SweepReport::Heard h;
    h.frequency = 118'100'000;
    h.presetID = QStringLiteral("air");
    h.bandwidth = 8000;
    h.snrDB = 20;
    r.heard = {h};
    r.stations = {
        {88'300'000, 20}
    };
    log().record(r);  // channels, transmitters, stations and bands change
    QApplication::processEvents();
    // Exactly one more: none would mean the change was missed, several that the signals weren't
    // gathered.
    EXPECT_EQ(screen.refresher()->callCount(), before + 1);
}

TEST(DenseLog, FiveThousandChannelsBuildNoRowWidgets) {
    uiTestApp();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dense.json"));
    const Timestamp end = addSeconds(activityfixture::start(), 7 * 86400);
    // The dense history is written as a file and loaded by the log's constructor, so the test
    // doesn't have to feed thousands of sweeps.
    const auto bytes = encodeActivity(activityfixture::denseActivity(5000, 2000, end, 3));
    ASSERT_TRUE(bytes && writeFileAtomically(path, *bytes));
    ActivityLog log(path, {}, std::make_unique<Notifier>());
    ASSERT_EQ(log.channels().size(), 5000u);  // loaded whole; pruned only at a sweep save
    AppContext ctx;
    ctx.activityLog = &log;
    ActivityScreen screen(
        ctx, nullptr, [end] { return end; }, QTimeZone::utc());
    screen.resize(1100, 720);
    screen.show();
    QApplication::processEvents();
    // The expected count comes from the listing rule itself, since the list may leave out some of
    // the 5000 channels. The lower bound makes sure the view is still under real load.
    const auto listed = listedChannels(log.channels(), std::nullopt, ActivitySort::busiest);
    EXPECT_GT(listed.size(), 4000u);
    EXPECT_EQ(screen.list()->model()->rowCount(), static_cast<int>(listed.size()));
    // With more than 4000 rows listed, even one widget per row would go far past this bound; the
    // delegate paints the rows instead.
    EXPECT_LT(screen.findChildren<QWidget*>().size(), 150);
}

TEST_F(Screens, TransmitterDetailNamesAndForgets) {
    TransmittersScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    screen.show();
    // A copy taken up front: its ids still serve after a rename, and even after the transmitter
    // has been forgotten.
    const auto tower = log().transmitters().on(118'100'000);
    ASSERT_GE(tower.size(), 3u);
    screen.select(tower[0].id);
    TransmitterDetail* detail = screen.detail();
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->fingerprint(), nullptr);  // siblings on the channel

    QLineEdit* name = detail->nameField();
    name->setFocus();
    name->setText(QStringLiteral("Tower"));
    // Return stores the text and Escape puts the stored name back. The events go straight to the
    // field, so the same two objects can be sent again.
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(name, &ret);
    EXPECT_EQ(log().transmitters().all().at(tower[0].id).name, QStringLiteral("Tower"));
    name->setText(QStringLiteral("Typo"));
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(name, &esc);
    EXPECT_EQ(name->text(), QStringLiteral("Tower"));
    // Blanks alone count as no name: Return then removes the stored one instead of saving spaces.
    name->setText(QStringLiteral("   "));
    QApplication::sendEvent(name, &ret);
    EXPECT_EQ(log().transmitters().all().at(tower[0].id).name, std::nullopt);

    detail->forgetButton()->click();
    QMessageBox* box = detail->confirmation();
    ASSERT_NE(box, nullptr);
    // The name was removed just above, so the title is that of an unnamed transmitter; it is built
    // from the log's entry as it stands now.
    EXPECT_EQ(box->text(), forgetTransmitterTitle(log().transmitters().all().at(tower[0].id)));
    for (QAbstractButton* b : box->buttons()) {
        if (b->text() == QStringLiteral("Forget")) {
            b->click();
        }
    }
    EXPECT_EQ(log().transmitters().all().count(tower[0].id), 0u);
    EXPECT_EQ(screen.selected(), std::nullopt);
}

// A name stored with Return (which ends the edit): the pane stays, and its forget question
// already uses the new name.
TEST_F(Screens, TransmitterRenamedInPlaceIsForgottenByItsNewName) {
    TransmittersScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    screen.show();
    // A widget reports focus only while its window is the active one, so without this the focus
    // check below would fail.
    QApplication::setActiveWindow(&screen);
    const auto tower = log().transmitters().on(118'100'000);
    ASSERT_FALSE(tower.empty());
    screen.select(tower[0].id);
    TransmitterDetail* pane = screen.detail();
    ASSERT_NE(pane, nullptr);
    QLineEdit* name = pane->nameField();
    name->setFocus();
    ASSERT_TRUE(name->hasFocus());
    name->setText(QStringLiteral("Harbour control"));
    QKeyEvent ret(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(name, &ret);
    // Gives the log's change its turn of the loop, in which the screen decides whether to keep or
    // replace the pane.
    QApplication::processEvents();
    EXPECT_EQ(log().transmitters().all().at(tower[0].id).name, QStringLiteral("Harbour control"));
    ASSERT_EQ(screen.detail(), pane);  // the same pane, its name and siblings up to date
    pane->forgetButton()->click();
    ASSERT_NE(pane->confirmation(), nullptr);
    EXPECT_EQ(pane->confirmation()->text(), QStringLiteral("Forget Harbour control?"));
    // Turns the question down, so no box is left open when the screen goes and the transmitter
    // stays in the log.
    pane->confirmation()->reject();
}

TEST_F(Screens, OneOffsSwitchListsEveryTransmitter) {
    // A radio heard once, on a channel of its own: a one-off.
    for (int i = 0; i < 3; ++i) {
        // The sweeps lie 60, 55 and 50 seconds back. The first two hear the radio and the third,
        // over the same band, doesn't, so the log sees one short transmission that stops.
        SweepReport r;
        r.date = addSeconds(now, -60 + i * 5);
        r.duration = 5;
        r.presetIDs = {QStringLiteral("pmr")};
        if (i < 2) {
            SweepReport::Heard h;
            h.frequency = 446'093'750;
            h.presetID = QStringLiteral("pmr");
            h.bandwidth = 8000;
            h.snrDB = 25;
            r.heard = {h};
        }
        log().record(r);
    }
    TransmittersScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    screen.show();
    const auto regulars = static_cast<int>(regularCount(log().transmitters()));
    const auto everyone = static_cast<int>(log().transmitters().all().size());
    // Without a one-off in the log both counts would be equal, and flipping the switch would show
    // no difference.
    ASSERT_LT(regulars, everyone);  // the fixture has one-offs
    DockSwitch* toggle = screen.oneOffsSwitch();
    EXPECT_EQ(toggle->accessibleName(), QStringLiteral("Include one-offs"));
    EXPECT_EQ(screen.oneOffsLabel()->text(), QStringLiteral("Include one-offs"));
    EXPECT_EQ(screen.model()->rowCount(), regulars);

    // The switch and its caption both flip it.
    clickAt(toggle, toggle->rect().center());
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(screen.model()->rowCount(), everyone);
    // The caption is a separate label, so its click has to be passed on to the switch; the row
    // count shows that the list followed.
    clickAt(screen.oneOffsLabel(), screen.oneOffsLabel()->rect().center());
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_EQ(screen.model()->rowCount(), regulars);
    // Space on the focused switch, as on any button.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    // Qt's buttons take the press as the start and act on the release, so both events are needed
    // for one flip.
    QApplication::sendEvent(toggle, &press);
    QApplication::sendEvent(toggle, &release);
    EXPECT_EQ(screen.model()->rowCount(), everyone);
}

// The log republishes every few seconds while scanning. The pane of the shown transmitter must
// outlive those changes while the user is typing its name or answering the forget question, and
// take them in once they are done.
TEST_F(Screens, TransmitterPaneOutlivesChangesWhileInUse) {
    TransmittersScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    screen.show();
    const auto tower = log().transmitters().on(118'100'000);
    ASSERT_GE(tower.size(), 2u);
    screen.select(tower[0].id);
    TransmitterDetail* pane = screen.detail();
    ASSERT_NE(pane, nullptr);
    screen.refresh();
    EXPECT_EQ(screen.detail(), pane);  // nothing changed: nothing rebuilt

    // A sibling renamed elsewhere changes what the pane shows.
    int renames = 0;
    auto changeSibling = [&] {
        // The counter makes every name a new one. Renaming to the same text might change nothing,
        // and the pane would then survive for the wrong reason.
        log().renameTransmitter(tower[1].id, QStringLiteral("Sibling %1").arg(++renames));
        QApplication::processEvents();
    };

    struct Case {
        const char* what;
        // start puts the pane in use and finish ends that use, without storing a name or
        // forgetting the transmitter. Both get the pane as an argument because each case works on
        // a different one.
        std::function<void(TransmitterDetail*)> start;
        std::function<void(TransmitterDetail*)> finish;
    };
    const std::vector<Case> cases{
        {"a name typed and not yet stored",
         [](TransmitterDetail* d) { d->nameField()->setText(QStringLiteral("Harb")); },
         [](TransmitterDetail* d) {
             QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
             QApplication::sendEvent(d->nameField(), &esc);
         }},
        {"the forget question open",        [](TransmitterDetail* d) { d->forgetButton()->click(); },
         [](TransmitterDetail* d) {
             ASSERT_NE(d->confirmation(), nullptr);
             d->confirmation()->reject();
             // Lets the closing of the question be handled before the pane is asked whether it is
             // still busy.
             QApplication::processEvents();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Fetched anew for each case, since the case before ended with its pane replaced and the
        // old pointer must not be used again.
        pane = screen.detail();
        ASSERT_NE(pane, nullptr);
        c.start(pane);
        const bool asking = pane->confirmation() != nullptr;
        changeSibling();
        ASSERT_EQ(screen.detail(), pane);
        EXPECT_EQ(pane->confirmation() != nullptr, asking);
        // One line serves both cases: the half-typed name has to be there in the first, where no
        // question is open, and absent in the second.
        EXPECT_EQ(pane->nameField()->text() == QStringLiteral("Harb"), !asking);
        c.finish(pane);
        EXPECT_FALSE(pane->isBusy());
        // The pane is free again, so this further change can be taken in; the earlier one came
        // while it was busy.
        changeSibling();
        // The old pointer is just compared here, not followed, as its pane may be gone by now.
        EXPECT_NE(screen.detail(), pane);  // the change now shows, in a fresh pane
        EXPECT_EQ(screen.detail()->transmitterId(), tower[0].id);
    }
    // Turning the question down twice over, by Escape in the field and by rejecting the box, must
    // leave the transmitter in the log.
    EXPECT_EQ(log().transmitters().all().count(tower[0].id), 1u);
}

TEST_F(Screens, RadiosOfAChannelAreApartOnTheFingerprint) {
    const auto radios = log().transmitters().on(118'100'000);
    // One scale for all radios of the channel: marks placed on scales of their own couldn't be
    // compared.
    const auto scale = fingerprintScale(radios);
    std::vector<QPointF> centres;
    for (const Transmitter& t : radios) {
        centres.push_back(fingerprintMark(t, scale, 600, 120)->centre);
    }
    for (size_t i = 0; i < centres.size(); ++i) {
        for (size_t j = i + 1; j < centres.size(); ++j) {
            // The straight distance counts, not each axis: marks 12 apart both ways are about 17
            // from each other and pass. The inner loop starts at i + 1, so a pair is measured once
            // and no mark against itself.
            EXPECT_GT(QLineF(centres[i], centres[j]).length(), 16) << i << "," << j;
        }
    }
}

TEST_F(Screens, HomeStarterAndLink) {
    std::optional<Screen> shown;
    // Set before the screen is built from the context, so that the screen has it from the start.
    // The link's request lands in "shown" instead of opening anything.
    ctx.show = [&](const Screen& s) { shown = s; };
    {
        HomeScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
        EXPECT_EQ(screen.starter(), nullptr);
        QWidget* heard = screen.section(QStringLiteral("Heard near you"));
        ASSERT_NE(heard, nullptr);
        EXPECT_NE(screen.section(QStringLiteral("FM stations")), nullptr);
        EXPECT_EQ(screen.section(QStringLiteral("On air right now")), nullptr);  // not scanning
        for (QPushButton* b : heard->findChildren<QPushButton*>()) {
            if (b->text() == QStringLiteral("All activity")) {
                b->click();
            }
        }
        EXPECT_EQ(shown, Screen::of(Screen::Kind::activity));
        // The fixture's sweeps add up to a full week: 168 hours are 7 days of 24. The tally is the
        // same text the home rules build.
        EXPECT_EQ(screen.header()->subtitleLabel()->text(),
                  QStringLiteral("8 channels · 12 FM stations · 168.0 hours scanned"));
    }
    // The first screen is already gone at the end of its block, so the empty log is met by a
    // screen built on it and not by one that has to change over.
    log().clear();
    HomeScreen empty(ctx, nullptr, clock(), QTimeZone::utc());
    EXPECT_NE(empty.starter(), nullptr);
    EXPECT_EQ(empty.header()->subtitleLabel()->text(), QStringLiteral("Nothing found yet"));
}

}  // namespace

// SPDX-License-Identifier: MIT
// The Activity screen over a week of the activity fixture, at the sizes the window gives it.

#include <optional>

#include <QFontMetricsF>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "activity_fixture.h"
#include "core/engine/radio_engine.h"
#include "scan_on_and_off.h"
#include "ui/activity/activity_channel_delegate.h"
#include "ui/activity/activity_channel_list.h"
#include "ui/activity/activity_channel_model.h"
#include "ui/activity/activity_patterns_card.h"
#include "ui/activity/activity_screen.h"
#include "ui/activity/activity_week_heatmap.h"
#include "ui/design/scroll.h"
#include "ui/design/type_scale.h"

namespace {

QRect inWidget(const QWidget* w, const QWidget* root) {
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

// The cards scroll as one under the header, stacked in the smallest window (with and without a
// banner over the screen) and side by side at 1100 x 720: the patterns card is whole (the heat
// map's seven days, the legend and the timeline) and the list shows every channel with no scroll
// bar of its own. They were boxes with scroll bars of their own: stacked, two about 150 points
// high; side by side, a list of a few rows beside the patterns card. Side by side the patterns card
// stays within the view (its heat map does not grow with a long list) and the list runs on below
// it. Every row has its whole hour profile, and its texts whole.
TEST(ActivityScreenLayout, OneScrollAndWholeCards) {
    uiTestApp();
    QTemporaryDir dir;
    auto fx = activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("a.json")), {});
    const Timestamp now = addSeconds(*fx->now, 120);
    AppContext ctx;
    ctx.activityLog = fx->log.get();
    const struct {
        const char* name;
        QSize size;
        bool stacked;
    } kSizes[] = {
        {"window 860x600",                 {624, 480}, true },
        {"window 860x600 under a banner",  {624, 426}, true },
        {"window 1100x720",                {880, 614}, false},
        {"window 1100x720 under a banner", {880, 560}, false},
    };
    for (const auto& row : kSizes) {
        SCOPED_TRACE(row.name);
        ActivityScreen screen(
            ctx, nullptr, [now] { return now; }, QTimeZone::utc());
        screen.resize(row.size);
        screen.show();
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        ActivityChannelList* list = screen.list();
        QListView* view = list->view();
        const int rows = list->model()->rowCount();
        ASSERT_GE(rows, 3);
        QScrollArea* area = screen.body()->scrollArea();
        const QWidget* content = screen.body()->content();
        const QRect patterns = inWidget(screen.patterns(), content);
        const QRect listCard = inWidget(list, content);
        EXPECT_EQ(listCard.top() > patterns.bottom(), row.stacked);
        // The patterns card's content is never squeezed below its own height.
        EXPECT_GE(screen.patterns()->height(),
                  screen.patterns()->hasHeightForWidth()
                      ? screen.patterns()->heightForWidth(screen.patterns()->width())
                      : screen.patterns()->sizeHint().height());
        EXPECT_TRUE(content->rect().contains(patterns));
        if (!row.stacked) {
            EXPECT_LE(patterns.bottom(), area->viewport()->height()) << "the patterns card in view";
        }
        const int rowHeight =
            ActivityChannelDelegate::kRowHeight + ActivityChannelDelegate::kRowGap;
        EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
        EXPECT_GE(view->viewport()->height(), rows * rowHeight);
        EXPECT_TRUE(content->rect().contains(inWidget(view, content)));
        EXPECT_GT(area->verticalScrollBar()->maximum(), 0);
        const auto* delegate = qobject_cast<ActivityChannelDelegate*>(view->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        const QFontMetricsF caption(TypeScale::caption());
        for (int i = 0; i < rows; ++i) {
            const ActivityChannelRow& r = list->model()->row(i);
            SCOPED_TRACE(r.frequencyText.toStdString());
            const QRect rect = view->visualRect(list->model()->index(i, 0));
            const auto l = delegate->rowLayout(rect, i);
            EXPECT_EQ(l.profile.width(), ActivityChannelDelegate::kProfileWidth);
            EXPECT_GE(l.title.width(), ActivityChannelDelegate::titleWidth(r));
            EXPECT_GE(l.totals.width(), caption.horizontalAdvance(r.totalsText));
            EXPECT_LE(l.listen.right(), view->viewport()->width());
        }
    }
}

}  // namespace

namespace {

// The list shows every row and the screen scrolls it, so the arrow keys bring the row they move to
// into the screen's view, down to the last row and back up to the first. The list once had a
// scroll bar of its own, which followed the keys; the screen's did not.
TEST(ActivityScreenLayout, ArrowKeysBringTheCurrentRowIntoView) {
    uiTestApp();
    QTemporaryDir dir;
    auto fx = activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("a.json")), {});
    const Timestamp now = addSeconds(*fx->now, 120);
    AppContext ctx;
    ctx.activityLog = fx->log.get();
    ActivityScreen screen(
        ctx, nullptr, [now] { return now; }, QTimeZone::utc());
    screen.resize(880, 560);
    screen.show();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    QListView* view = screen.list()->view();
    QScrollArea* area = screen.body()->scrollArea();
    const int rows = screen.list()->model()->rowCount();
    ASSERT_GT(area->verticalScrollBar()->maximum(), 0);
    const auto press = [&](Qt::Key key, int times) {
        for (int i = 0; i < times; ++i) {
            QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(view, &down);
            QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
            QApplication::sendEvent(view, &up);
        }
        QApplication::processEvents();
    };
    view->setCurrentIndex(screen.list()->model()->index(0, 0));
    const struct {
        const char* name;
        Qt::Key key;
        int times;
        int row;
    } kSteps[] = {
        {"down to the last row", Qt::Key_Down, rows - 1, rows - 1},
        {"up to the first",      Qt::Key_Up,   rows - 1, 0       },
    };
    for (const auto& step : kSteps) {
        SCOPED_TRACE(step.name);
        press(step.key, step.times);
        ASSERT_EQ(view->currentIndex().row(), step.row);
        const QRect current = view->visualRect(view->currentIndex());
        const QRect shown(view->viewport()->mapTo(area->viewport(), current.topLeft()),
                          current.size());
        EXPECT_TRUE(area->viewport()->rect().contains(shown))
            << "row at y " << shown.top() << " in a view " << area->viewport()->height() << " high";
    }
}

// The screen scrolled with the wheel over the heat map: the read-out names the hour now under the
// pointer, and stands where it can be seen, under its row where the row above is scrolled away.
// It kept naming the hour the pointer was over before the scroll, cut at the top of the screen.
TEST(ActivityScreenLayout, HeatmapReadoutFollowsTheWheel) {
    uiTestApp();
    QTemporaryDir dir;
    auto fx = activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("a.json")), {});
    const Timestamp now = addSeconds(*fx->now, 120);
    AppContext ctx;
    ctx.activityLog = fx->log.get();
    ActivityScreen screen(
        ctx, nullptr, [now] { return now; }, QTimeZone::utc());
    screen.resize(624, 360);
    screen.show();
    QApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    auto* map = screen.patterns()->findChild<WeekHeatmap*>();
    ASSERT_NE(map, nullptr);
    QScrollBar* bar = screen.body()->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    const HeatmapGeometry g = map->geometryNow();
    // The pointer on Tuesday 10:00, whose read-out stands over its row.
    const int tuesday = 24 + 10;
    const QPoint at = g.cell(tuesday).center().toPoint();
    const QPoint global = map->mapToGlobal(at);
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(global), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(map, &move);
    ASSERT_EQ(map->hover(), tuesday);
    // Scroll until Tuesday's row is at the top of what shows, then a turn more: the pointer
    // stays, and the map moves up under it by a row or so.
    const int rowTop =
        map->mapTo(screen.body()->content(), g.cell(tuesday).topLeft().toPoint()).y();
    bar->setValue(std::min(bar->maximum(), rowTop - 4));
    QApplication::processEvents();
    const QPoint pointer = map->mapFromGlobal(global);
    QMouseEvent again(QEvent::MouseMove, QPointF(pointer), QPointF(global), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(map, &again);
    const int before = bar->value();
    QWheelEvent wheel(QPointF(map->mapFromGlobal(global)), QPointF(global), QPoint(0, 0),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(map, &wheel);
    // The map leaves the turn to what it lies in; a turn sent by hand stops where it was sent,
    // so it goes on to the scroll area as the window system's would.
    ASSERT_FALSE(wheel.isAccepted());
    QWidget* viewport = screen.body()->scrollArea()->viewport();
    QWheelEvent passed(QPointF(viewport->mapFromGlobal(global)), QPointF(global), QPoint(0, 0),
                       QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &passed);
    QApplication::processEvents();
    ASSERT_GT(bar->value(), before) << "the wheel scrolled the screen";
    const QPointF under = map->mapFromGlobal(QPointF(global));
    const std::optional<int> expected = g.hoverIndex(under);
    EXPECT_EQ(map->hover(), expected);
    if (const auto shown = map->readout()) {
        EXPECT_TRUE(QRectF(map->visibleRegion().boundingRect()).contains(shown->box))
            << "read-out at y " << shown->box.top() << ", seen from y "
            << map->visibleRegion().boundingRect().top();
    }
}

// A row is marked on the air only while the scan runs: after a stop nothing is heard, and nothing
// repaints the list to take a mark off as it ages. Once every row kept its "on air" after a stop.
// The real engine scans the emulated receiver; the screen follows it as it follows a user's Start
// and Stop.
TEST(ActivityScreenOnAir, OnlyWhileScanning) {
    uiTestApp();
    QTemporaryDir dir;
    auto fx = activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("a.json")), {});
    scantest::EmulatedRadio emulated;
    RadioEngine& radio = emulated.engine();
    ASSERT_FALSE(radio.devices().empty());
    AppContext ctx;
    ctx.activityLog = fx->log.get();
    ctx.radio = &radio;
    Timestamp now = *fx->now;
    ActivityScreen screen(
        ctx, nullptr, [&now] { return now; }, QTimeZone::utc());
    screen.resize(1100, 720);
    screen.show();
    QApplication::processEvents();
    const ActivityChannelModel& model = *screen.list()->model();
    auto* delegate = qobject_cast<ActivityChannelDelegate*>(screen.list()->view()->itemDelegate());
    ASSERT_NE(delegate, nullptr);
    ASSERT_GE(model.rowCount(), 2);
    // The last row heard, 2 s later; and a row last heard long before.
    const scantest::HeardRows heard = scantest::latestAndEarliest(
        model.rowCount(), [&](int i) { return model.row(i).lastHeard; });
    now = addSeconds(model.row(heard.latest).lastHeard, 2);
    const double heardNow = model.row(heard.latest).frequency;
    const double heardBefore = model.row(heard.earliest).frequency;
    ASSERT_GE(secondsBetween(model.row(heard.earliest).lastHeard, now), 60);

    scantest::expectOnAirOnlyWhileScanning(radio, [&](bool latest) -> std::optional<bool> {
        const int row = model.rowOf(latest ? heardNow : heardBefore);
        if (row < 0) {
            return std::nullopt;
        }
        return delegate->showsOnAir(model.row(row));
    });
}

}  // namespace

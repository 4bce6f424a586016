// SPDX-License-Identifier: MIT
// The Activity screen over a week of the activity fixture, at the sizes the window gives it.

#include <optional>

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

namespace {

QRect inWidget(const QWidget* w, const QWidget* root) {
    return QRect(w->mapTo(root, QPoint(0, 0)), w->size());
}

// Stacked in the smallest window (with and without a banner over the screen) the cards scroll
// as one under the header: the patterns card is whole (the heat map's seven days, the legend and
// the timeline) and the list shows every channel with no scroll bar of its own. They were two
// boxes about 150 points high, each with its own scroll bar. Stacked, every row has its whole hour
// profile. Side by side the list fills its card and scrolls its rows.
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
        {"window 860x600",                {624, 480}, true },
        {"window 860x600 under a banner", {624, 426}, true },
        {"window 1100x720",               {864, 614}, false},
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
        const QWidget* content = screen.body()->content();
        const QRect patterns = inWidget(screen.patterns(), content);
        EXPECT_EQ(list->isWholeList(), row.stacked);
        // The patterns card's content is never squeezed below its own height.
        EXPECT_GE(screen.patterns()->height(),
                  screen.patterns()->hasHeightForWidth()
                      ? screen.patterns()->heightForWidth(screen.patterns()->width())
                      : screen.patterns()->sizeHint().height());
        EXPECT_TRUE(content->rect().contains(patterns));
        const int rowHeight =
            ActivityChannelDelegate::kRowHeight + ActivityChannelDelegate::kRowGap;
        if (row.stacked) {
            const QRectF first = view->visualRect(list->model()->index(0, 0));
            for (int i = 0; i < rows; ++i) {
                const ActivityChannelRow& r = list->model()->row(i);
                const auto l = ActivityChannelDelegate::layout(
                    first, ActivityChannelDelegate::kLastHeardMinWidth,
                    ActivityChannelDelegate::titleWidth(r));
                EXPECT_EQ(l.profile.width(), 96) << r.frequencyText.toStdString();
            }
            EXPECT_EQ(view->verticalScrollBar()->maximum(), 0);
            EXPECT_GE(view->viewport()->height(), rows * rowHeight);
            EXPECT_TRUE(content->rect().contains(inWidget(view, content)));
            EXPECT_GT(screen.body()->scrollArea()->verticalScrollBar()->maximum(), 0);
        } else {
            EXPECT_EQ(screen.body()->scrollArea()->verticalScrollBar()->maximum(), 0);
            EXPECT_GE(view->viewport()->height(), 3 * rowHeight);
        }
    }
}

}  // namespace

namespace {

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

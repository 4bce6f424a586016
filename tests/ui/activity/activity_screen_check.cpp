// SPDX-License-Identifier: MIT
// The Activity screen over a week of the activity fixture, at the sizes the window gives it.

#include <QListView>
#include <QScrollArea>
#include <QScrollBar>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "activity_fixture.h"
#include "ui/activity/activity_channel_delegate.h"
#include "ui/activity/activity_channel_list.h"
#include "ui/activity/activity_channel_model.h"
#include "ui/activity/activity_patterns_card.h"
#include "ui/activity/activity_screen.h"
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

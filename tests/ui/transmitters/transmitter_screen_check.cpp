// SPDX-License-Identifier: MIT
// The Transmitters screen over the activity fixture, laid out at the sizes the window gives it.

#include <QListView>
#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "activity_fixture.h"
#include "ui/design/card.h"
#include "ui/design/scroll.h"
#include "ui/transmitters/transmitter_detail.h"
#include "ui/transmitters/transmitter_list_model.h"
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

// The detail pane scrolls inside its whole card, side by side with the list and stacked under
// it; it was once a strip a few lines high at the top of an empty card.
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
        EXPECT_GE(scroll->height(), card->height() - 2 * Card::kDefaultPadding - 1);
        EXPECT_GE(scroll->scrollArea()->viewport()->height(),
                  std::min(detail->sizeHint().height(), scroll->height()));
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

}  // namespace

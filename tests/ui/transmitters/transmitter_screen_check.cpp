// SPDX-License-Identifier: MIT
// The Transmitters screen over the activity fixture, laid out at the sizes the window gives it.

#include <QScrollArea>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "activity_fixture.h"
#include "ui/design/card.h"
#include "ui/design/scroll.h"
#include "ui/transmitters/transmitter_detail.h"
#include "ui/transmitters/transmitter_screen.h"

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

}  // namespace

// SPDX-License-Identifier: MIT
#include "ui/design/popover_rules.h"

#include <gtest/gtest.h>

// Popover placement is checked here as pure geometry: an anchor, a popover size, an asked edge and
// a screen go in, a top-left corner and the edge really used come out. The table covers centring,
// flipping to the other side when the asked one lacks room, and shifting sideways to stay on the
// screen. The later tests cover a screen too short for either side and a screen that is not known.
TEST(PopoverPlacement, Table) {
    const QRect screen(0, 0, 1000, 800);
    const QSize size(200, 100);
    struct Row {
        const char* name;
        QRect anchor;
        PopoverEdge asked;
        QPoint topLeft;
        PopoverEdge edge;
    };
    // The gap to the anchor is 6. Below starts at 300 + 20 + 6 = 326, above at 300 - 6 - 100 =
    // 194. With the anchor at 750, below would end at 876, past 800, so it flips to 750 - 106 =
    // 644. At the left edge, centring gives 10 - 100 = -90, which becomes 0.
    const Row rows[] = {
  // Anchor 400..439 x 300..319: centre 420 (between pixels 419 and 420).
        {"below_centred",                  QRect(400, 300, 40, 20), PopoverEdge::below, QPoint(320, 326),
         PopoverEdge::below                                                                                                 },
        {"above_centred",                  QRect(400, 300, 40, 20), PopoverEdge::above, QPoint(320, 194),
         PopoverEdge::above                                                                                                 },
        {"below_without_room_opens_above", QRect(400, 750, 40, 20), PopoverEdge::below,
         QPoint(320,                                                                                644), PopoverEdge::above},
        {"above_without_room_opens_below", QRect(400, 10,  40, 20), PopoverEdge::above,
         QPoint(320,                                                                                36),  PopoverEdge::below},
        {"kept_off_the_left_edge",         QRect(0,   300, 20, 20), PopoverEdge::below, QPoint(0,   326),
         PopoverEdge::below                                                                                                 },
        {"kept_off_the_right_edge",        QRect(980, 300, 20, 20), PopoverEdge::below, QPoint(800, 326),
         PopoverEdge::below                                                                                                 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const PopoverPlacement p = placePopover(row.anchor, size, row.asked, screen);
        EXPECT_EQ(p.topLeft, row.topLeft);
        EXPECT_EQ(p.edge, row.edge);
    }
}

TEST(PopoverPlacement, NoRoomEitherSideStaysOnTheAskedSideOnScreen) {
    const QRect screen(0, 0, 400, 150);
    // Below would span 86 to 186 on a screen 150 high and above would start at -46, so neither
    // fits. The asked edge is kept and the top becomes 150 - 100 = 50, which overlaps the anchor.
    const PopoverPlacement p =
        placePopover(QRect(100, 60, 40, 20), QSize(200, 100), PopoverEdge::below, screen);
    EXPECT_EQ(p.edge, PopoverEdge::below);
    EXPECT_EQ(p.topLeft, QPoint(20, 50));  // pushed up so its bottom stays on the screen
}

TEST(PopoverPlacement, UnknownScreenClampsNothing) {
    // An empty rectangle means no screen is known: 100 - 6 - 100 = -6 is returned as it is,
    // neither clamped to 0 nor flipped below.
    const PopoverPlacement p =
        placePopover(QRect(100, 100, 40, 20), QSize(200, 100), PopoverEdge::above, QRect());
    EXPECT_EQ(p.topLeft, QPoint(20, -6));
    EXPECT_EQ(p.edge, PopoverEdge::above);
}

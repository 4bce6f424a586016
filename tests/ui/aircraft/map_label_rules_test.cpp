// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_label_rules.h"

#include <gtest/gtest.h>

namespace {

using maplabels::Mark;
using maplabels::place;

// A 400 x 300 map, planes 26 pt square, labels 80 x 16.
const QRectF kArea(0, 0, 400, 300);
const QSizeF kLabel(80, 16);
constexpr double kPlane = 26;

QRectF right(QPointF at) {
    return {at + QPointF(13, -8), kLabel};
}
QRectF left(QPointF at) {
    return {at + QPointF(-93, -8), kLabel};
}

// Each label takes the first clear place around its plane: right of it as a rule, then left,
// below and above, slid back inside the map along an edge it crosses; planes earlier in the list
// (the selected, then the newest) choose first.
TEST(MapLabels, FirstClearPlaceAroundThePlane) {
    const QPointF mid(200, 150);
    const QPointF edge(380, 150);
    const QPointF corner(380, 296);
    const QPointF top(200, 4);
    const QPointF neighbour(320, 145);
    const QPointF blocker(250, 146);
    const struct {
        const char* name;
        std::vector<QPointF> planes;
        std::vector<QRectF> keepOut;
        std::vector<std::optional<QRectF>> expected;
    } kRows[] = {
        {"alone: right of the plane",          {mid},            {},                         {right(mid)}                       },
        {"at the right edge: left of it",      {edge},           {},                         {left(edge)}                       },
        {"in a corner: left of it, slid up",   {corner},         {},                         {QRectF(QPointF(287, 284), kLabel)}},
        {"at the top: right of it, slid down", {top},            {},                         {QRectF(QPointF(213, 0), kLabel)}  },
        {"a neighbour's label in its place",   {neighbour, mid}, {},                         {left(neighbour), left(mid)}       },
        {"a plane in its place",               {mid, blocker},   {},                         {left(mid), right(blocker)}        },
        {"a control in its place",             {mid},            {QRectF(210, 130, 60, 40)}, {left(mid)}                        },
        {"off the map",                        {{420, 150}},     {},                         {std::nullopt}                     },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        std::vector<Mark> marks;
        for (QPointF at : row.planes) {
            marks.push_back({at, kLabel, false});
        }
        EXPECT_EQ(place(marks, kArea, row.keepOut, kPlane), row.expected);
    }
    EXPECT_EQ(place(
                  {
                      {mid, QSizeF(), false}
    },
                  kArea, {}, kPlane)
                  .front(),
              std::nullopt)
        << "a plane without a label";
}

// Planes packed tighter than their labels: no two labels overlap, none covers a plane or leaves
// the map. A label with no clear place is left out, except the selected plane's.
TEST(MapLabels, ACrowdNeverOverprints) {
    std::vector<Mark> crowd;
    for (int i = 0; i < 12; ++i) {
        crowd.push_back({QPointF(150 + (i % 4) * 30, 120 + (i / 4) * 24), kLabel, false});
    }
    crowd.front().selected = true;
    const auto spots = place(crowd, kArea, {}, kPlane);
    ASSERT_TRUE(spots.front().has_value());
    int shown = 0;
    for (size_t i = 0; i < spots.size(); ++i) {
        if (!spots[i]) {
            continue;
        }
        ++shown;
        EXPECT_TRUE(kArea.contains(*spots[i])) << i;
        for (size_t j = 0; j < spots.size(); ++j) {
            if (j != i && spots[j]) {
                EXPECT_FALSE(spots[i]->intersects(*spots[j])) << i << " and " << j;
            }
            const QRectF plane(crowd[j].at - QPointF(13, 13), QSizeF(kPlane, kPlane));
            if (j != i && i != 0) {
                EXPECT_FALSE(spots[i]->intersects(plane)) << i << " over plane " << j;
            }
        }
    }
    EXPECT_GE(shown, 4);
    EXPECT_LT(shown, 12);
}

}  // namespace

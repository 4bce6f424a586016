// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_trail_rules.h"

#include <cmath>

#include <QStringList>
#include <gtest/gtest.h>

using namespace maptrail;

namespace {

// A view where one map point is one view point, the world's middle at (500, 500).
mapgeo::Viewport unitView() {
    mapgeo::Viewport view;
    view.center = {mapgeo::kWorldSize / 2, mapgeo::kWorldSize / 2};
    view.scale = 1;
    view.size = QSizeF(1000, 1000);
    return view;
}

// Points given in view points around the view's top-left.
std::vector<mapgeo::WorldPoint> trail(const std::vector<QPointF>& viewPoints) {
    std::vector<mapgeo::WorldPoint> out;
    for (QPointF p : viewPoints) {
        // The view's top-left lies 500 world points before the world's middle on both axes, so at
        // DPR 1 simplified() gives a kept (10, 10) back as (10, 10).
        out.push_back({mapgeo::kWorldSize / 2 - 500 + p.x(), mapgeo::kWorldSize / 2 - 500 + p.y()});
    }
    return out;
}

std::vector<QPointF> straight(int count, QPointF step) {
    std::vector<QPointF> out;
    for (int i = 0; i < count; ++i) {
        // Point i is (10, 10) + step * i, so six points with step (10, 0) run from x = 10 to x =
        // 60.
        out.push_back(QPointF(10, 10) + step * i);
    }
    return out;
}

}  // namespace

// "x,y x,y …" in view points.
std::vector<QPointF> points(const char* text) {
    std::vector<QPointF> out;
    for (const QString& pair :
         QString::fromLatin1(text).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList xy = pair.split(QLatin1Char(','));
        // Both halves of the pair are read unchecked, so each one in the text needs its comma.
        out.push_back(QPointF(xy[0].toDouble(), xy[1].toDouble()));
    }
    return out;
}

TEST(MapTrail, KeepsWhatAPixelCanShow) {
    struct Row {
        const char* name;
        const char* points;
        // Index of the first trail point to draw; the result starts at that point, not at the
        // trail's start.
        size_t from;
        double dpr;
        // Expected points in device pixels, which is view points times dpr: at DPR 2 the view
        // point 30,10.2 is written 60,20.4.
        const char* kept;
    };
    // The rows bracket the tolerance: a point 0.2 device px off the line goes and one 0.4 off
    // stays. In the 0.4 row 20,10 still goes, being only about 0.2 from the line between 10,10 and
    // 30,10.4. The trail that turns back needs the distance to the segment, not to the endless
    // line: 60,10 is on the line through 10,10 and 30,10 but 30 px past its end.
    const Row rows[] = {
        {"a sub-pixel wiggle goes",                        "10,10 20,10 30,10.2 40,10 50,10",     0, 1, "10,10 50,10"        },
        {"a bend of 0.4 px stays",                         "10,10 20,10 30,10.4 40,10 50,10",     0, 1, "10,10 30,10.4 50,10"},
        {"the wiggle is 0.4 device px at DPR 2 and stays", "10,10 20,10 30,10.2 40,10 50,10",     0, 2,
         "20,20 60,20.4 100,20"                                                                                              },
        {"a trail that turns back keeps the turn",         "10,10 60,10 30,10",                   0, 1, "10,10 60,10 30,10"  },
        {"repeated points count once",                     "10,10 10,10 10,10 20,10",             0, 1, "10,10 20,10"        },
        {"from a later point on",                          "10,10 10,20 10,30 10,40 10,50 10,60", 3, 1, "10,40 10,60"        },
        {"one point is one point",                         "7,8",                                 0, 1, "7,8"                },
        {"from past the end is nothing",                   "1,1 2,2 3,3",                         3, 1, ""                   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<QPointF> got =
            simplified(trail(points(row.points)), row.from, unitView(), row.dpr);
        const std::vector<QPointF> kept = points(row.kept);
        // The loop indexes kept by got's positions, so a difference in size has to end the test
        // here.
        ASSERT_EQ(got.size(), kept.size());
        for (size_t i = 0; i < got.size(); ++i) {
            EXPECT_NEAR(got[i].x(), kept[i].x(), 1e-6) << i;
            EXPECT_NEAR(got[i].y(), kept[i].y(), 1e-6) << i;
        }
    }
    // A straight run of 400 points is its two ends.
    const std::vector<QPointF> run =
        simplified(trail(straight(400, QPointF(0.5, 0.25))), 0, unitView(), 1);
    ASSERT_EQ(run.size(), 2u);
    // The last point has i = 399, so x is 10 + 399 * 0.5 = 209.5.
    EXPECT_NEAR(run.back().x(), 209.5, 1e-6);
}

TEST(MapTrail, NoDroppedPointLiesFartherThanTheTolerance) {
    // A slow turn of 400 points, as a holding aircraft draws it.
    std::vector<QPointF> turn;
    for (int i = 0; i < 400; ++i) {
        // Steps of 0.01 rad on a radius of 200 put neighbours about 2 px apart; the last angle,
        // 3.99 rad, leaves the circle open.
        const double a = i * 0.01;
        turn.push_back(QPointF(500 + 200 * std::cos(a), 500 + 200 * std::sin(a)));
    }
    const std::vector<QPointF> kept = simplified(trail(turn), 0, unitView(), 1);
    // Keeping every point would pass the distance check below, so this bound makes sure that
    // points really are dropped.
    EXPECT_LT(kept.size(), turn.size() / 4);
    // Every original point lies within the tolerance of the kept polyline.
    for (QPointF p : turn) {
        double best = 1e9;
        // With fewer than two kept points no segment is measured, and best stays at 1e9 and fails
        // the check.
        for (size_t i = 1; i < kept.size(); ++i) {
            const QPointF d = kept[i] - kept[i - 1];
            // t is where the point's foot falls along the segment, clamped to its ends. For a
            // segment from (0, 0) to (10, 0), the point (4, 3) gives t = 40 / 100 = 0.4 and a
            // distance of 3, while (12, 0) gives 1.2, clamped to 1, and a distance of 2. Equal
            // neighbours in kept would divide 0 by 0.
            const double t = std::clamp(
                QPointF::dotProduct(p - kept[i - 1], d) / QPointF::dotProduct(d, d), 0.0, 1.0);
            const QPointF off = p - kept[i - 1] - d * t;
            best = std::min(best, std::hypot(off.x(), off.y()));
        }
        // At DPR 1 a view point is a device pixel, so the distance compares directly with the
        // tolerance.
        EXPECT_LE(best, kToleranceDevicePx + 1e-9);
    }
    std::vector<QLineF> segments;
    appendSegments(kept, segments);
    ASSERT_EQ(segments.size(), kept.size() - 1);
    EXPECT_EQ(segments.front().p1(), kept.front());
    EXPECT_EQ(segments.back().p2(), kept.back());
}

// A trail is drawn in pieces broken where nothing was heard: no segment joins the last point
// before a break to the first after it, and a redraw from a point on draws only the pieces that
// reach it.
TEST(TrailPieces, BreaksSplitTheTrail) {
    struct Row {
        const char* name;
        // One flag per trail point; true means the trail is broken just before that point.
        std::vector<bool> breaks;
        size_t from;
        // Half-open index ranges: {0, 2} holds points 0 and 1, and the next piece starts at 2.
        std::vector<std::pair<size_t, size_t>> pieces;
    };
    // A break on the first point makes no empty piece before it. Starting inside a piece returns
    // that piece whole, from its own beginning: from 1 still gives {0, 2}, while from 2 the first
    // piece has ended and is left out.
    const Row rows[] = {
        {"none",                       {},                          0, {}                      },
        {"one point",                  {false},                     0, {{0, 1}}                },
        {"unbroken",                   {false, false, false},       0, {{0, 3}}                },
        {"a break on the first point", {true, false},               0, {{0, 2}}                },
        {"one break",                  {false, false, true, false}, 0, {{0, 2}, {2, 4}}        },
        {"two breaks in a row",        {false, true, true},         0, {{0, 1}, {1, 2}, {2, 3}}},
        {"from inside the first",      {false, false, true, false}, 1, {{0, 2}, {2, 4}}        },
        {"from the second piece",      {false, false, true, false}, 2, {{2, 4}}                },
        {"from past the end",          {false, false},              2, {}                      },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(pieces(row.breaks, row.from), row.pieces);
    }

    // The pieces of a broken straight line draw its two runs and nothing across the gap.
    const auto points = trail(straight(6, QPointF(10, 0)));
    std::vector<QLineF> segments;
    // The break before point 3 gives {0, 3} and {3, 6}. Each run simplifies to its two ends, x 10
    // to 30 and 40 to 60, and appendSegments() adds one segment for each to the same list.
    for (const auto& [begin, end] : pieces({false, false, false, true, false, false})) {
        appendSegments(simplified(points, begin, end, unitView(), 1), segments);
    }
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[0], QLineF(QPointF(10, 10), QPointF(30, 10)));
    EXPECT_EQ(segments[1], QLineF(QPointF(40, 10), QPointF(60, 10)));
}

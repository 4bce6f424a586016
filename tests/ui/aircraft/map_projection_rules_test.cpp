// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_projection_rules.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace mapgeo;

// Checks the map projection from latitude and longitude to world points and back, and then the
// Viewport rules that turn world points into view points. The tests share no state: each builds
// its own input and feeds one result into the next call, such as project() into fitRect() into
// fitted(), or toWorld() before a zoom and toView() after it.
TEST(MapProjection, RoundTripsClampAndWrap) {
    const double places[][2] = {
        {52.0,  0.0   },
        {-33.9, 151.2 },
        {0,     -179.9},
        {85.0,  179.9 }
    };
    for (const auto& p : places) {
        double lat = 0;
        double lon = 0;
        unproject(project(p[0], p[1]), &lat, &lon);
        EXPECT_NEAR(lat, p[0], 1e-6);
        EXPECT_NEAR(lon, p[1], 1e-6);
    }
    // The poles are clamped to ±85.0511°, within a millionth of the world's edges.
    EXPECT_DOUBLE_EQ(project(90, 0).y, project(85.0511, 0).y);
    EXPECT_DOUBLE_EQ(project(-90, 0).y, project(-85.0511, 0).y);
    EXPECT_NEAR(project(90, 0).y, 0, kWorldSize * 1e-6);
    EXPECT_NEAR(project(-90, 0).y, kWorldSize, kWorldSize * 1e-6);
    EXPECT_DOUBLE_EQ(project(0, 0).x, kWorldSize / 2);
    EXPECT_NEAR(project(0, 190).x, project(0, -170).x, 1e-6);
    EXPECT_DOUBLE_EQ(project(0, 180).x, 0) << "180° E is 180° W";
    EXPECT_TRUE(std::isfinite(project(std::nan(""), std::nan("")).x));
}

TEST(MapProjection, ViewTakesTheNearestCopyOfTheWorld) {
    Viewport view;
    view.size = {800, 600};
    view.center = project(0, 179.5);
    view.scale = 1.0 / 4096;                                // one degree is about 182 px
    const QPointF east = toView(view, project(0, -179.5));  // across the date line
    // The point lies one degree east of the centre, at x about 400 + 182 = 582. Without the wrap
    // it would be 359 degrees to the west, far off the left edge.
    EXPECT_GT(east.x(), 400);
    EXPECT_LT(east.x(), 800);
}

TEST(MapProjection, SixtyKilometreFitAtTheEquatorAndAtSixtyNorth) {
    for (double lat : {0.0, 60.0}) {
        SCOPED_TRACE(lat);
        // A single point has no extent of its own, so it is widened to a square 60 km across at
        // its latitude.
        const WorldRect r = fitRect({project(lat, 10)}, lat);
        EXPECT_NEAR(r.width() / pointsPerMetre(lat), 60'000, 1e-6);
        EXPECT_NEAR(r.height(), r.width(), 1e-6);
        const Viewport v = fitted({760, 640}, r, 0);
        // The square has to fit the shorter side: 640 pt show 60 km, so the 760 pt width shows
        // 71,250 m.
        EXPECT_NEAR(spanMetres(v), 60'000 * 760.0 / 640.0, 1);
    }
    EXPECT_NEAR(pointsPerMetre(60) / pointsPerMetre(0), 2.0, 1e-9);
}

TEST(MapProjection, WheelZoomKeepsThePointUnderThePointer) {
    Viewport view;
    view.size = {760, 640};
    view.center = project(52, 0);
    view.scale = 1.0 / 4096;
    const QPointF pointer(123.4, 567.8);
    const WorldPoint under = toWorld(view, pointer);
    Viewport z = view;
    for (double delta : {120.0, 120.0, 37.0, -240.0, 15.0}) {
        // Each step zooms the previous result, so any drift of the held point would add up over
        // the five steps.
        z = zoomedAbout(z, pointer, wheelFactor(delta));
        const QPointF back = toView(z, under);
        EXPECT_NEAR(back.x(), pointer.x(), 0.5);
        EXPECT_NEAR(back.y(), pointer.y(), 0.5);
    }
    EXPECT_NEAR(wheelFactor(120), std::sqrt(2.0), 1e-12);
}

TEST(MapProjection, ZoomLimitsAndResize) {
    Viewport view;
    view.size = {760, 640};
    view.center = project(52, 0);
    view.scale = 1.0;
    view = clamped(view);
    // The closest-zoom limit holds for the shorter side while spanMetres() measures the width,
    // hence the factor 640 / 760.
    EXPECT_NEAR(spanMetres(view) * 640.0 / 760.0, kMinSpanM, 1) << "closest: 20 km across";
    view.scale = 1e-12;
    view = clamped(view);
    EXPECT_NEAR(view.scale * kWorldSize, 640, 1e-6) << "farthest: the world across";
    const Viewport bigger = resized(view, {1000, 900});
    EXPECT_DOUBLE_EQ(bigger.center.x, view.center.x);
    EXPECT_DOUBLE_EQ(bigger.center.y, view.center.y);
}

TEST(MapProjection, FitShowsAllPointsInsideTheInsets) {
    const std::vector<WorldPoint> pts{project(52.0, -1.0), project(51.2, 1.5), project(52.9, 0.3)};
    const WorldRect r = fitRect(pts, 52.0);
    const Viewport v = fitted({760, 640}, r, 60);
    for (const WorldPoint& p : pts) {
        const QPointF q = toView(v, p);
        // Insets of 60 leave x from 60 to 760 - 60 = 700 and y from 60 to 640 - 60 = 580.
        EXPECT_GE(q.x(), 60 - 1e-6);
        EXPECT_LE(q.x(), 700 + 1e-6);
        EXPECT_GE(q.y(), 60 - 1e-6);
        EXPECT_LE(q.y(), 580 + 1e-6);
    }
}

// SPDX-License-Identifier: MIT
// The map's trail layer against what it is told: a trail that gains a point shows its new
// segment, a trail that loses its oldest point no longer shows it, the selected trail is drawn
// over the layer and leaves it, and a removed trail is gone. And what a change repaints: every
// pixel it changed, and for a marker or a trail's new point not much more.
#include "ui/aircraft/map_view.h"

#include <cstdlib>
#include <functional>

#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"

namespace {

using Coordinate = Aircraft::Coordinate;

// A 400 x 300 map about 60 km across, centred at 52 N 0 E: the trail points below lie a good
// 40 pt apart.
void showSixtyKilometres(MapView& map) {
    map.resize(400, 300);
    mapgeo::Viewport view;
    view.center = mapgeo::project(52.0, 0.0);
    view.size = QSizeF(400, 300);
    view.scale = 400.0 / (60'000 * mapgeo::pointsPerMetre(52.0));
    map.setViewport(view);
}

class MapTrails : public ::testing::Test {
protected:
    void SetUp() override {
        MapView::setAnimationsEnabled(false);
        showSixtyKilometres(map);
        bare = frame();
    }

    QImage frame() {
        QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::black);
        QPainter p(&image);
        map.renderFrame(p);
        return image;
    }

    // How far the pixel halfway between two trail points moved from the map without trails
    // (sum of the colour channels' differences).
    int inkBetween(const QImage& image, Coordinate a, Coordinate b) const {
        const QPointF pa = mapgeo::toView(map.viewport(), mapgeo::project(a.lat, a.lon));
        const QPointF pb = mapgeo::toView(map.viewport(), mapgeo::project(b.lat, b.lon));
        const QPoint mid = ((pa + pb) / 2).toPoint();
        const QRgb now = image.pixel(mid);
        const QRgb was = bare.pixel(mid);
        return std::abs(qRed(now) - qRed(was)) + std::abs(qGreen(now) - qGreen(was))
               + std::abs(qBlue(now) - qBlue(was));
    }

    struct App {
        App() { uiTestApp(); }
    } app;  // before the widget
    MapView map;
    QImage bare;
    const Coordinate a{51.90, -0.20};
    const Coordinate b{51.95, -0.05};
    const Coordinate c{52.05, 0.05};
    const Coordinate d{52.10, 0.20};
};

TEST_F(MapTrails, LayerFollowsGrowthHeadLossSelectionAndRemoval) {
    constexpr int kInk = 40;
    map.setLine(7, {a, b}, LineStyle{});
    QImage image = frame();
    EXPECT_GT(inkBetween(image, a, b), kInk);
    EXPECT_LT(inkBetween(image, b, c), 8);

    // Gained a point: drawn into the valid layer as one new segment.
    map.setLine(7, {a, b, c}, LineStyle{});
    image = frame();
    EXPECT_GT(inkBetween(image, a, b), kInk);
    EXPECT_GT(inkBetween(image, b, c), kInk);

    // A capped trail dropped its oldest point and gained one: the layer is redrawn without it.
    map.setLine(7, {b, c, d}, LineStyle{});
    image = frame();
    EXPECT_LT(inkBetween(image, a, b), 8);
    EXPECT_GT(inkBetween(image, c, d), kInk);

    // Selected: drawn live over the layer, wider and stronger; unselected again, back in it.
    const int plain = inkBetween(image, c, d);
    map.setLine(7, {b, c, d}, LineStyle{true});
    image = frame();
    EXPECT_GT(inkBetween(image, c, d), plain);
    map.setLine(7, {b, c, d}, LineStyle{});
    image = frame();
    EXPECT_NEAR(inkBetween(image, c, d), plain, 4);

    map.removeLine(7);
    image = frame();
    EXPECT_LT(inkBetween(image, b, c), 8);
    EXPECT_LT(inkBetween(image, c, d), 8);
}

TEST_F(MapTrails, MovingTheViewRedrawsTheTrails) {
    map.setLine(3, {a, b, c}, LineStyle{});
    const QImage before = frame();
    const QPointF oldMid = (mapgeo::toView(map.viewport(), mapgeo::project(a.lat, a.lon))
                            + mapgeo::toView(map.viewport(), mapgeo::project(b.lat, b.lon)))
                           / 2;
    map.panBy(QPointF(0, 50));
    bare = QImage();  // the base moved too: compare against the old frame's pixel instead
    const QImage after = frame();
    // The ink went with the trail: 50 pt down, and none is left where the segment was.
    EXPECT_EQ(after.pixel((oldMid + QPointF(0, 50)).toPoint()), before.pixel(oldMid.toPoint()));
    const QRgb left = after.pixel(oldMid.toPoint());
    const QRgb was = before.pixel(oldMid.toPoint());
    EXPECT_GT(std::abs(qBlue(left) - qBlue(was)) + std::abs(qRed(left) - qRed(was)), 40);
}

// A map that keeps the regions it was asked to repaint.
class RecordingMap : public MapView {
public:
    QRegion painted;

protected:
    void paintEvent(QPaintEvent* event) override {
        painted += event->region();
        MapView::paintEvent(event);
    }
};

TEST(MapRepaints, EveryChangedPixelIsRepaintedAndAMarkerRepaintsLittle) {
    uiTestApp();
    MapView::setAnimationsEnabled(false);
    RecordingMap map;
    showSixtyKilometres(map);
    map.show();
    const auto settle = [] {
        for (int k = 0; k < 3; ++k) {
            QApplication::processEvents();
        }
    };
    const auto frame = [&map] {
        QImage image(map.size(), QImage::Format_ARGB32_Premultiplied);
        QPainter p(&image);
        map.renderFrame(p);
        return image;
    };
    const Coordinate a{51.90, -0.20};
    const Coordinate b{51.95, -0.05};
    const Coordinate c{52.05, 0.05};
    map.addMarker(1, 52.0, 0.0);
    map.styleMarker(1, MarkerLook{QStringLiteral("DMO101  FL360"), 95, false});
    map.addMarker(2, 51.95, -0.05);
    map.styleMarker(2, MarkerLook{QStringLiteral("GHAWK  2500 ft"), 40, false});
    map.setLine(2, {a, b}, LineStyle{});

    struct Step {
        const char* name;
        std::function<void()> change;
        bool small;  // repaints well under a quarter of the view
    };
    const Step steps[] = {
        {"marker_moves",          [&] { map.moveMarker(1, 52.004, 0.01); }, true },
        {"label_grows",
         [&] {
             map.styleMarker(1, MarkerLook{QStringLiteral("DMO101  FL370 XL"), 95, false});
         },                                                                 true },
        {"turns_and_is_selected",
         [&] {
             map.styleMarker(2, MarkerLook{QStringLiteral("GHAWK  2500 ft"), 220, true});
         },                                                                 true },
        {"marker_added",
         [&] {
             map.addMarker(3, 51.98, -0.12);
             map.styleMarker(3, MarkerLook{QStringLiteral("FEN33  9000 ft"), 200, false});
         },                                                                 true },
        {"marker_removed",        [&] { map.removeMarker(1); },             true },
        {"trail_gains_a_point",
         [&] {
             map.setLine(2, {a, b, c}, LineStyle{});
         },                                                                 true },
        {"trail_selected",
         [&] {
             map.setLine(2, {a, b, c}, LineStyle{true});
         },                                                                 false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        settle();
        const QImage before = frame();
        map.painted = QRegion();
        step.change();
        settle();
        const QImage after = frame();
        int changed = 0;
        int missed = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                if (after.pixel(x, y) != before.pixel(x, y)) {
                    ++changed;
                    missed += map.painted.contains(QPoint(x, y)) ? 0 : 1;
                }
            }
        }
        EXPECT_GT(changed, 0);
        EXPECT_EQ(missed, 0);
        const QRect box = map.painted.boundingRect();
        if (step.small) {
            EXPECT_LT(box.width() * box.height(), 400 * 300 / 4);
        } else {
            EXPECT_EQ(box, map.rect());
        }
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
#pragma once

// The map's geometry: spherical Web Mercator onto a square world of 2^28 map points (x east from
// 180° W, y south from 85.0511° N), the view's centre and scale, zoom about a point, pan and the
// fit of a rectangle. View coordinates are device-independent pixels from the view's top-left.

#include <vector>

#include <QPointF>
#include <QSizeF>

namespace mapgeo {

inline constexpr double kWorldSize = 268'435'456.0;       // 2^28 map points around the equator
inline constexpr double kMaxLatitude = 85.0511;           // where the square world ends
inline constexpr double kEquatorM = 40'075'016.686;       // WGS 84 equator
inline constexpr double kMinSpanM = 20'000;               // closest zoom: 20 km across
inline constexpr double kWheelStep = 1.4142135623730951;  // zoom factor of one wheel notch

struct WorldPoint {
    double x = 0;
    double y = 0;
};

struct WorldRect {
    double x0 = 0;
    double y0 = 0;
    double x1 = 0;
    double y1 = 0;
    double width() const { return x1 - x0; }
    double height() const { return y1 - y0; }
};

// A finite latitude within ±90° and a finite longitude within ±180°.
bool isValidCoordinate(double latDeg, double lonDeg);

// Latitude clamped to ±85.0511°, longitude wrapped into the world; NaN gives the world's centre.
WorldPoint project(double latDeg, double lonDeg);
// Back to degrees; x wraps, y is clamped to the world.
void unproject(WorldPoint p, double* latDeg, double* lonDeg);
// Into [0, kWorldSize).
double wrapX(double x);
// Map points per metre on the ground at a latitude (more towards the poles).
double pointsPerMetre(double latDeg);

// What the view shows: its centre in map points and its scale in view points per map point.
struct Viewport {
    WorldPoint center{kWorldSize / 2, kWorldSize / 2};
    double scale = 1.0 / 65536;
    QSizeF size{480, 320};
};

// The scale limits at a size: the whole world across the smaller side, down to 20 km across it.
double minScale(QSizeF size);
double maxScale(QSizeF size, double centerLatDeg);
// Scale within the limits, centre x wrapped and y inside the world.
Viewport clamped(Viewport view);

// View position of a map point, taking the copy of the wrapped world nearest the centre.
QPointF toView(const Viewport& view, WorldPoint p);
WorldPoint toWorld(const Viewport& view, QPointF p);
// Metres across the view's width at the centre's latitude.
double spanMetres(const Viewport& view);

// Zoom by `factor`, keeping the map point under `anchor` where it is (up to the scale limits).
Viewport zoomedAbout(const Viewport& view, QPointF anchor, double factor);
// Move the map by `delta` view points (a drag moves it with the pointer).
Viewport panned(const Viewport& view, QPointF delta);
// The zoom factor of a wheel turn: √2 a notch of 120 eighths of a degree, smoothly in between.
double wheelFactor(double angleDelta);
// The view at `size` showing all of `rect` with `inset` points free on every side, the same
// centre kept when the rect is empty. `inset` shrinks when the view is too small for it.
Viewport fitted(QSizeF size, const WorldRect& rect, double inset);
// The view at a new size: same centre, same scale (within the limits).
Viewport resized(const Viewport& view, QSizeF size);

// The rectangle the aircraft map fits to: the bounding box of the points, widened and then
// heightened about its centre to at least `minSpanM` metres at the first point's latitude.
WorldRect fitRect(const std::vector<WorldPoint>& points, double firstLatDeg,
                  double minSpanM = 60'000);

}  // namespace mapgeo

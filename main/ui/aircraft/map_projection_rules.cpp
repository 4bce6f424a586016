// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_projection_rules.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace mapgeo {

namespace {

constexpr double kPi = std::numbers::pi;

// Replaces NaN and infinities before a clamp, because std::clamp hands NaN straight through.
double finiteOr(double value, double fallback) {
    return std::isfinite(value) ? value : fallback;
}

}  // namespace

// Both limits are inclusive. This only tests; project() instead clamps the latitude and wraps the
// longitude.
bool isValidCoordinate(double latDeg, double lonDeg) {
    return std::isfinite(latDeg) && std::isfinite(lonDeg) && std::fabs(latDeg) <= 90.0
           && std::fabs(lonDeg) <= 180.0;
}

double wrapX(double x) {
    if (!std::isfinite(x)) {
        return kWorldSize / 2;
    }
    // fmod keeps the sign of x, so a negative remainder is moved up by one world.
    double w = std::fmod(x, kWorldSize);
    if (w < 0) {
        w += kWorldSize;
    }
    // A tiny negative remainder plus kWorldSize can round to kWorldSize itself; returning 0 keeps
    // the result below the right edge.
    return w >= kWorldSize ? 0.0 : w;
}

WorldPoint project(double latDeg, double lonDeg) {
    const double lat = std::clamp(finiteOr(latDeg, 0.0), -kMaxLatitude, kMaxLatitude);
    const double lon = finiteOr(lonDeg, 0.0);
    const double x = wrapX((lon + 180.0) / 360.0 * kWorldSize);
    // At a sine of ±1 the formula below has no finite value, which is why the latitude is limited
    // first. At the equator the logarithm is 0 and y is half the world.
    const double s = std::sin(lat * kPi / 180.0);
    const double y = (0.5 - std::log((1 + s) / (1 - s)) / (4 * kPi)) * kWorldSize;
    return {x, std::clamp(y, 0.0, kWorldSize)};
}

void unproject(WorldPoint p, double* latDeg, double* lonDeg) {
    const double x = wrapX(p.x);
    const double y = std::clamp(finiteOr(p.y, kWorldSize / 2), 0.0, kWorldSize);
    *lonDeg = x / kWorldSize * 360.0 - 180.0;
    // Undoes project()'s y: the middle of the world gives n = 0 and latitude 0, the top edge gives
    // n = π and about 85.05° N.
    const double n = kPi * (1 - 2 * y / kWorldSize);
    *latDeg = std::atan(std::sinh(n)) * 180.0 / kPi;
}

// Mercator stretches lengths by 1 / cos(latitude), so a metre at 60° takes twice the points it
// takes at the equator.
double pointsPerMetre(double latDeg) {
    const double lat = std::clamp(finiteOr(latDeg, 0.0), -kMaxLatitude, kMaxLatitude);
    return kWorldSize / (kEquatorM * std::cos(lat * kPi / 180.0));
}

// The furthest zoom out fits the world to the shorter side. Counting that side as at least 1 keeps
// the scale above zero for an empty view, and other functions divide by it.
double minScale(QSizeF size) {
    const double side = std::max(1.0, std::min(size.width(), size.height()));
    return side / kWorldSize;
}

double maxScale(QSizeF size, double centerLatDeg) {
    const double side = std::max(1.0, std::min(size.width(), size.height()));
    // Never below minScale, so clamped() always has an ordered pair of limits.
    return std::max(minScale(size), side / (kMinSpanM * pointsPerMetre(centerLatDeg)));
}

Viewport clamped(Viewport view) {
    view.center.x = wrapX(view.center.x);
    view.center.y = std::clamp(finiteOr(view.center.y, kWorldSize / 2), 0.0, kWorldSize);
    double lat = 0;
    double lon = 0;
    // The centre is settled first because the closest zoom depends on its latitude.
    unproject(view.center, &lat, &lon);
    const double lo = minScale(view.size);
    const double hi = maxScale(view.size, lat);
    // Any non-finite scale, infinity included, falls back to the furthest zoom out.
    view.scale = std::clamp(finiteOr(view.scale, lo), lo, hi);
    return view;
}

QPointF toView(const Viewport& view, WorldPoint p) {
    double dx = p.x - view.center.x;
    // The copy of the world nearest the centre.
    if (dx > kWorldSize / 2) {
        dx -= kWorldSize;
    } else if (dx < -kWorldSize / 2) {
        dx += kWorldSize;
    }
    return {view.size.width() / 2 + dx * view.scale,
            view.size.height() / 2 + (p.y - view.center.y) * view.scale};
}

// x is not wrapped, so a point beyond the world's edge keeps its distance from the centre;
// zoomedAbout() relies on that.
WorldPoint toWorld(const Viewport& view, QPointF p) {
    return {view.center.x + (p.x() - view.size.width() / 2) / view.scale,
            view.center.y + (p.y() - view.size.height() / 2) / view.scale};
}

double spanMetres(const Viewport& view) {
    double lat = 0;
    double lon = 0;
    unproject(view.center, &lat, &lon);
    return view.size.width() / view.scale / pointsPerMetre(lat);
}

Viewport zoomedAbout(const Viewport& view, QPointF anchor, double factor) {
    const WorldPoint under = toWorld(view, anchor);
    Viewport next = view;
    next.scale = view.scale * finiteOr(factor, 1.0);
    // Limits the scale before it is used to place the centre; otherwise the anchor would shift
    // once the zoom limit is reached. For an anchor 100 points right of the centre, going from
    // scale 2 to 4 moves the centre 25 world units right.
    next = clamped(next);
    // Put the anchored point back under the pointer at the new scale.
    next.center.x = under.x - (anchor.x() - view.size.width() / 2) / next.scale;
    next.center.y = under.y - (anchor.y() - view.size.height() / 2) / next.scale;
    return clamped(next);
}

Viewport panned(const Viewport& view, QPointF delta) {
    Viewport next = view;
    // The map follows the drag, so the centre moves the opposite way.
    next.center.x -= delta.x() / view.scale;
    next.center.y -= delta.y() / view.scale;
    return clamped(next);
}

// An angle of 120 gives one kWheelStep, 240 its square and -120 its inverse, so equal turns back
// and forth cancel out.
double wheelFactor(double angleDelta) {
    return std::pow(kWheelStep, finiteOr(angleDelta, 0.0) / 120.0);
}

Viewport fitted(QSizeF size, const WorldRect& rect, double inset) {
    Viewport view;
    view.size = size;
    view.center = {(rect.x0 + rect.x1) / 2, (rect.y0 + rect.y1) / 2};
    // The inset takes at most a quarter of the shorter side at each edge: 40 in a view 100 high
    // becomes 25 and leaves 50.
    const double pad = std::min(inset, std::min(size.width(), size.height()) / 4);
    const double w = std::max(1.0, size.width() - 2 * pad);
    const double h = std::max(1.0, size.height() - 2 * pad);
    // A side without extent sets no limit, so the other one decides the scale.
    const double sx = rect.width() > 0 ? w / rect.width() : INFINITY;
    const double sy = rect.height() > 0 ? h / rect.height() : INFINITY;
    view.scale = std::min(sx, sy);
    if (!std::isfinite(view.scale)) {
        view.scale = INFINITY;  // a point: the closest zoom
    }
    double lat = 0;
    double lon = 0;
    unproject(view.center, &lat, &lon);
    // Needed before clamped(), which would turn an infinite scale into the furthest zoom out
    // instead of the closest.
    view.scale = std::min(view.scale, maxScale(size, lat));
    return clamped(view);
}

Viewport resized(const Viewport& view, QSizeF size) {
    Viewport next = view;
    next.size = size;
    // Centre and scale are kept unless the new size moves the zoom limits past them.
    return clamped(next);
}

WorldRect fitRect(const std::vector<WorldPoint>& points, double firstLatDeg, double minSpanM) {
    if (points.empty()) {
        return {};
    }
    WorldRect r{points.front().x, points.front().y, points.front().x, points.front().y};
    for (const WorldPoint& p : points) {
        r.x0 = std::min(r.x0, p.x);
        r.y0 = std::min(r.y0, p.y);
        r.x1 = std::max(r.x1, p.x);
        r.y1 = std::max(r.y1, p.y);
    }
    // The minimum span is converted at one latitude for both sides; a side that falls short is
    // widened equally about its middle, so a single point gives a square box.
    const double minSpan = pointsPerMetre(firstLatDeg) * minSpanM;
    if (r.width() < minSpan) {
        const double c = (r.x0 + r.x1) / 2;
        r.x0 = c - minSpan / 2;
        r.x1 = c + minSpan / 2;
    }
    if (r.height() < minSpan) {
        const double c = (r.y0 + r.y1) / 2;
        r.y0 = c - minSpan / 2;
        r.y1 = c + minSpan / 2;
    }
    return r;
}

}  // namespace mapgeo

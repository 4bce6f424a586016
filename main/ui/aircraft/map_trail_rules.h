// SPDX-License-Identifier: MIT
#pragma once

// Trails reduced to what a device pixel can show. A trail of 400 points is mostly straight runs:
// stroking every vertex costs the stroker a join per point, while the pixels change only where
// the line bends by more than a fraction of a pixel.

#include <utility>
#include <vector>

#include <QLineF>
#include <QPointF>

#include "ui/aircraft/map_projection_rules.h"

namespace maptrail {

// How far a dropped vertex may lie from the simplified line, in device pixels. A quarter pixel
// changes the antialiased edge by a few levels of 255 at most; measured on 200 trails of 400
// points, 13 out of 14 vertices go.
inline constexpr double kToleranceDevicePx = 0.25;

// The points of `points[from..]` in device pixels of `view` at `dpr`, keeping the first and the
// last and every vertex the line bends at by more than `tolerance` (Douglas–Peucker). A point that
// coincides with the previous kept one is dropped. Fewer than two points give what they are.
std::vector<QPointF> simplified(const std::vector<mapgeo::WorldPoint>& points, size_t from,
                                const mapgeo::Viewport& view, double dpr,
                                double tolerance = kToleranceDevicePx);
// The same for `points[from..to)`.
std::vector<QPointF> simplified(const std::vector<mapgeo::WorldPoint>& points, size_t from,
                                size_t to, const mapgeo::Viewport& view, double dpr,
                                double tolerance = kToleranceDevicePx);

// A trail is drawn in pieces, broken where nothing was heard of the aircraft. The [begin, end)
// index ranges of the pieces that hold a point at or after `from`, in order; `breaks` holds, for
// every point, whether a new piece starts there.
std::vector<std::pair<size_t, size_t>> pieces(const std::vector<bool>& breaks, size_t from = 0);

// Appends the segments joining consecutive points to `out`.
void appendSegments(const std::vector<QPointF>& points, std::vector<QLineF>& out);

}  // namespace maptrail

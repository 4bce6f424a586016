// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_trail_rules.h"

#include <algorithm>
#include <utility>

namespace maptrail {

namespace {

// Squared distance of `p` from the segment `a`–`b`. From the segment, not its line: a trail that
// turns back on itself keeps the vertex where it turned.
double distanceSquared(QPointF p, QPointF a, QPointF b) {
    // `t` is how far along the segment the nearest point lies, 0 at `a` and 1 at `b`. For a =
    // (0,0), b = (10,0) and p = (13,4) it is 1.3, clamped to 1, so the result is 9 + 16 = 25.
    // Coinciding ends leave `t` at 0, which avoids dividing by zero.
    const QPointF d = b - a;
    const QPointF v = p - a;
    const double len2 = QPointF::dotProduct(d, d);
    const double t = len2 > 0 ? std::clamp(QPointF::dotProduct(v, d) / len2, 0.0, 1.0) : 0.0;
    const QPointF off = v - d * t;
    return QPointF::dotProduct(off, off);
}

}  // namespace

std::vector<QPointF> simplified(const std::vector<mapgeo::WorldPoint>& points, size_t from,
                                const mapgeo::Viewport& view, double dpr, double tolerance) {
    return simplified(points, from, points.size(), view, dpr, tolerance);
}

// The loop runs one index past the end to close the last piece. A piece that straddles `from` is
// returned whole: breaks {0,0,1,0} with from = 1 give [0,2) and [2,4), and with from = 2 just
// [2,4). breaks[0] is not read, since index 0 opens a piece anyway.
std::vector<std::pair<size_t, size_t>> pieces(const std::vector<bool>& breaks, size_t from) {
    std::vector<std::pair<size_t, size_t>> out;
    size_t begin = 0;
    for (size_t i = 1; i <= breaks.size(); ++i) {
        if (i == breaks.size() || breaks[i]) {
            if (i > from) {
                out.emplace_back(begin, i);
            }
            begin = i;
        }
    }
    return out;
}

std::vector<QPointF> simplified(const std::vector<mapgeo::WorldPoint>& points, size_t from,
                                size_t to, const mapgeo::Viewport& view, double dpr,
                                double tolerance) {
    std::vector<QPointF> device;
    to = std::min(to, points.size());
    if (from >= to) {
        return device;
    }
    device.reserve(to - from);
    for (size_t i = from; i < to; ++i) {
        const QPointF q = mapgeo::toView(view, points[i]) * dpr;
        if (device.empty() || q != device.back()) {
            device.push_back(q);
        }
    }
    if (device.size() < 3) {
        return device;
    }
    // Iterative, so a long trail cannot run the stack down.
    const double tol2 = tolerance * tolerance;
    std::vector<char> keep(device.size(), 0);
    keep.front() = 1;
    keep.back() = 1;
    std::vector<std::pair<size_t, size_t>> spans{
        {0, device.size() - 1}
    };
    // Both ends of a span on the stack are already marked in `keep`. Inner indices start at a + 1,
    // so `worst` = 0 can only mean that no vertex exceeds the tolerance. The order in which spans
    // are taken does not matter, because the output is read from `keep` by index.
    while (!spans.empty()) {
        const auto [a, b] = spans.back();
        spans.pop_back();
        size_t worst = 0;
        double worstD = tol2;
        for (size_t i = a + 1; i < b; ++i) {
            const double d = distanceSquared(device[i], device[a], device[b]);
            if (d > worstD) {
                worstD = d;
                worst = i;
            }
        }
        if (worst != 0) {
            keep[worst] = 1;
            spans.push_back({a, worst});
            spans.push_back({worst, b});
        }
    }
    std::vector<QPointF> out;
    for (size_t i = 0; i < device.size(); ++i) {
        if (keep[i]) {
            out.push_back(device[i]);
        }
    }
    return out;
}

void appendSegments(const std::vector<QPointF>& points, std::vector<QLineF>& out) {
    for (size_t i = 1; i < points.size(); ++i) {
        out.emplace_back(points[i - 1], points[i]);
    }
}

}  // namespace maptrail

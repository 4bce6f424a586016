// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_label_rules.h"

#include <algorithm>
#include <array>

namespace maplabels {

namespace {

// The label's usual place: its top-left corner 5 pt below the top of the plane's square, at the
// square's right edge.
constexpr double kUsualDrop = 5;

// The order is the order of preference, since place() takes the first that fits. With a 20 pt
// marker at (100, 100) and a 60 x 16 label, the right place starts at (110, 95) and the left one
// at (30, 95).
std::array<QRectF, 8> placesAround(QPointF at, QSizeF label, double marker) {
    const double half = marker / 2;
    const double top = at.y() - half + kUsualDrop;
    const double w = label.width(), h = label.height();
    return {
        QRectF(QPointF(at.x() + half, top), label),
        QRectF(QPointF(at.x() - half - w, top), label),
        QRectF(QPointF(at.x() - w / 2, at.y() + half), label),
        QRectF(QPointF(at.x() - w / 2, at.y() - half - h), label),
        QRectF(QPointF(at.x() + half, at.y() - half - h), label),
        QRectF(QPointF(at.x() + half, at.y() + half), label),
        QRectF(QPointF(at.x() - half - w, at.y() - half - h), label),
        QRectF(QPointF(at.x() - half - w, at.y() + half), label),
    };
}

// A place slid back inside the map along the edge it crosses.
QRectF insideArea(QRectF r, const QRectF& area) {
    // The inner max keeps clamp's upper limit from falling below its lower one when the label is
    // wider than the map. Such a label is pinned to the left edge and then rejected by the
    // caller's containment test.
    r.moveLeft(std::clamp(r.left(), area.left(), std::max(area.left(), area.right() - r.width())));
    r.moveTop(std::clamp(r.top(), area.top(), std::max(area.top(), area.bottom() - r.height())));
    return r;
}

// Rectangles that merely share an edge do not intersect, so labels may touch.
bool hitsAny(const QRectF& r, const std::vector<QRectF>& others) {
    for (const QRectF& o : others) {
        if (r.intersects(o)) {
            return true;
        }
    }
    return false;
}

}  // namespace

std::vector<std::optional<QRectF>> place(const std::vector<Mark>& marks, const QRectF& area,
                                         const std::vector<QRectF>& keepOut, double markerSize) {
    const double half = markerSize / 2;
    // Every mark's square is included, even without a label or off the map, so labels avoid those
    // planes too.
    std::vector<QRectF> planes;
    planes.reserve(marks.size());
    for (const Mark& m : marks) {
        planes.emplace_back(m.at - QPointF(half, half), QSizeF(markerSize, markerSize));
    }
    std::vector<QRectF> taken;  // labels placed so far
    std::vector<std::optional<QRectF>> out(marks.size());
    for (size_t i = 0; i < marks.size(); ++i) {
        const Mark& m = marks[i];
        if (m.label.isEmpty() || !area.contains(m.at)) {
            continue;
        }
        const auto hitsOtherPlane = [&](const QRectF& r) {
            for (size_t j = 0; j < planes.size(); ++j) {
                if (j != i && r.intersects(planes[j])) {
                    return true;
                }
            }
            return false;
        };
        std::vector<QRectF> places;
        for (const QRectF& r : placesAround(m.at, m.label, markerSize)) {
            const QRectF slid = insideArea(r, area);
            // Sliding can push a label onto its own plane. On a map 400 wide, with a 20 pt marker
            // at x = 395 and a 60 wide label, the right place slides to 340–400 and overlaps the
            // square from 385, so it is dropped; the left place, 325–385, remains.
            if (area.contains(slid) && !slid.intersects(planes[i])) {
                places.push_back(slid);
            }
        }
        std::optional<QRectF> chosen;
        for (const QRectF& r : places) {
            if (!hitsAny(r, taken) && !hitsAny(r, keepOut) && !hitsOtherPlane(r)) {
                chosen = r;
                break;
            }
        }
        // The second pass gives up only the test against other planes; labels and controls still
        // block.
        if (!chosen && m.selected) {
            for (const QRectF& r : places) {
                if (!hitsAny(r, taken) && !hitsAny(r, keepOut)) {
                    chosen = r;
                    break;
                }
            }
        }
        if (chosen) {
            // Later marks must avoid this label, which is how the order of the marks gives
            // precedence.
            taken.push_back(*chosen);
            out[i] = chosen;
        }
    }
    return out;
}

}  // namespace maplabels

// SPDX-License-Identifier: MIT
#pragma once

// Where the map puts each plane's label: beside its plane, never over another label, another
// plane or one of the map's own controls, and never past the map's edge. Pure geometry in view
// points.

#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QSizeF>

namespace maplabels {

struct Mark {
    QPointF at;    // the plane's centre
    QSizeF label;  // empty without a label
    bool selected = false;
};

// The label's place for each mark, in the marks' order, or none when it has no clean place. The
// marks come in order of precedence (the selected plane first, then the newest): each takes the
// first free place of eight around its plane, right of it first (the label's usual place), then
// left of it, below, above, and at the four corners of the plane's square; a place that crosses
// the map's edge slides back inside along it, unless it then covers its own plane. A selected plane
// whose places are all covered by planes still gets the first one inside the map that no label or
// control holds; a plane off the map gets none.
std::vector<std::optional<QRectF>> place(const std::vector<Mark>& marks, const QRectF& area,
                                         const std::vector<QRectF>& keepOut, double markerSize);

}  // namespace maplabels

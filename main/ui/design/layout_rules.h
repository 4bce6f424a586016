// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include <QRectF>
#include <QSizeF>

#include "ui/design/tokens.h"

// The rules of the two custom layouts, as pure functions over measuring callbacks, so they are
// tested without widgets. Lengths are points.

// --- SplitColumns: exactly two views, side by side when the width allows, else stacked. ---

struct SplitColumnsSpec {
    double leadingMin = 0;
    double trailingMin = 0;
    double trailingIdeal = 0;
    double spacing = Space::m;
    double stackedLeadingShare = 0.58;
};

// Height of a view when given a width.
using HeightAtWidth = std::function<double(double width)>;

// Side by side when W >= leadingMin + spacing + trailingMin.
bool splitIsSideBySide(const SplitColumnsSpec& spec, double width);

struct SplitWidths {
    double leading;
    double trailing;
};
// Trailing gets max(trailingMin, min(W - spacing - leadingMin, trailingIdeal)); leading the rest.
SplitWidths splitSideBySideWidths(const SplitColumnsSpec& spec, double width);

// The size the layout asks for; zero by zero unless there are exactly two views. With no width
// proposed it is leadingMin + spacing + trailingIdeal wide.
QSizeF splitSizeThatFits(const SplitColumnsSpec& spec, int count, std::optional<double> width,
                         std::optional<double> height, const HeightAtWidth& leadingHeight,
                         const HeightAtWidth& trailingHeight);

struct SplitPlacement {
    QRectF leading;
    QRectF trailing;
};
// Where the two views go in `bounds`; nothing unless there are exactly two. When the height is
// proposed (`heightProposed`) a stacked leading view gets stackedLeadingShare of it; otherwise
// stacked views get their own heights at the full width.
std::optional<SplitPlacement> splitPlace(const SplitColumnsSpec& spec, int count,
                                         const QRectF& bounds, bool heightProposed,
                                         const HeightAtWidth& leadingHeight,
                                         const HeightAtWidth& trailingHeight);

// --- FlowRow: views left to right, wrapping onto further rows. ---

struct FlowRowSpec {
    double spacing = Space::xs;      // between neighbours in a row
    double lineSpacing = Space::xs;  // between rows
};

struct FlowRowRow {
    std::vector<int> items;
    double width = 0;
    double height = 0;
};

// What a view answers: its ideal width, and its size when offered a width.
struct FlowItem {
    double idealWidth;
    std::function<QSizeF(double width)> measure;
};

// Rows for a width. Each view is measured at min(its ideal width, width); a view wider than the
// width is measured at the width and, as the first of its row, never wraps.
std::vector<FlowRowRow> flowArrange(const FlowRowSpec& spec, const std::vector<FlowItem>& items,
                                    double width);

// Widest row (capped at the proposed width) by the rows' heights plus the line spacing.
QSizeF flowSizeThatFits(const FlowRowSpec& spec, const std::vector<FlowItem>& items,
                        std::optional<double> width);

// Each view's frame; views shorter than their row are centred vertically in it.
std::vector<QRectF> flowPlace(const FlowRowSpec& spec, const std::vector<FlowItem>& items,
                              const QRectF& bounds);

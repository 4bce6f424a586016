// SPDX-License-Identifier: MIT
#include "ui/design/layout_rules.h"

#include <algorithm>
#include <limits>

// Works out sizes and frames for a two-view split and for wrapping rows, keeping no state between
// calls. Asking for a size and placing the views share the same helpers: the width test and column
// widths for the split, flowArrange() for the rows. Both steps therefore reach the same
// arrangement at the same width, provided the measuring callbacks give the same answers each time.
bool splitIsSideBySide(const SplitColumnsSpec& spec, double width) {
    return width >= spec.leadingMin + spec.spacing + spec.trailingMin;
}

SplitWidths splitSideBySideWidths(const SplitColumnsSpec& spec, double width) {
    // With minimums 300 and 200, ideal 260 and spacing 10, a width of 530 gives trailing 220 and
    // leading 300; at 800 trailing stops at 260 and leading takes 530. Call it only when
    // splitIsSideBySide() holds, or leading falls below its minimum.
    const double trailing = std::max(
        spec.trailingMin, std::min(width - spec.spacing - spec.leadingMin, spec.trailingIdeal));
    return {width - spec.spacing - trailing, trailing};
}

QSizeF splitSizeThatFits(const SplitColumnsSpec& spec, int count, std::optional<double> width,
                         std::optional<double> height, const HeightAtWidth& leadingHeight,
                         const HeightAtWidth& trailingHeight) {
    // Checked before any callback runs: SplitColumns passes callbacks that index items 0 and 1.
    if (count != 2) {
        return QSizeF(0, 0);
    }
    const double w = width.value_or(spec.leadingMin + spec.spacing + spec.trailingIdeal);
    // A proposed height is taken as it is, without measuring the views.
    if (height) {
        return QSizeF(w, *height);
    }
    if (splitIsSideBySide(spec, w)) {
        const SplitWidths sw = splitSideBySideWidths(spec, w);
        return QSizeF(w, std::max(leadingHeight(sw.leading), trailingHeight(sw.trailing)));
    }
    return QSizeF(w, leadingHeight(w) + spec.spacing + trailingHeight(w));
}

std::optional<SplitPlacement> splitPlace(const SplitColumnsSpec& spec, int count,
                                         const QRectF& bounds, bool heightProposed,
                                         const HeightAtWidth& leadingHeight,
                                         const HeightAtWidth& trailingHeight) {
    if (count != 2) {
        return std::nullopt;
    }
    const double w = bounds.width();
    SplitPlacement out;
    if (splitIsSideBySide(spec, w)) {
        const SplitWidths sw = splitSideBySideWidths(spec, w);
        out.leading = QRectF(bounds.left(), bounds.top(), sw.leading, bounds.height());
        out.trailing = QRectF(bounds.left() + sw.leading + spec.spacing, bounds.top(), sw.trailing,
                              bounds.height());
        return out;
    }
    // A height of 210 with spacing 10 and share 0.58 gives 200 * 0.58 = 116, leaving 84 for the
    // trailing view.
    const double h1 = heightProposed ? (bounds.height() - spec.spacing) * spec.stackedLeadingShare
                                     : leadingHeight(w);
    // Taken as the remainder, so the two heights and the gap fill the bounds exactly.
    const double h2 = heightProposed ? bounds.height() - spec.spacing - h1 : trailingHeight(w);
    out.leading = QRectF(bounds.left(), bounds.top(), w, h1);
    out.trailing = QRectF(bounds.left(), bounds.top() + h1 + spec.spacing, w, h2);
    return out;
}

std::vector<FlowRowRow> flowArrange(const FlowRowSpec& spec, const std::vector<FlowItem>& items,
                                    double width) {
    // Starting with one row keeps rows.back() valid, and means that no items still give one empty
    // row.
    std::vector<FlowRowRow> rows(1);
    for (int i = 0; i < int(items.size()); ++i) {
        const QSizeF s = items[size_t(i)].measure(std::min(items[size_t(i)].idealWidth, width));
        // The comparison is strict, so an exact fit stays: at width 100 with spacing 10, two
        // 45-wide views fill a row (45 + 10 + 45) and a third wraps. An empty row takes its first
        // view whatever its width.
        if (!rows.back().items.empty() && width < rows.back().width + spec.spacing + s.width()) {
            rows.emplace_back();
        }
        FlowRowRow& row = rows.back();
        row.width += s.width() + (row.items.empty() ? 0.0 : spec.spacing);
        row.height = std::max(row.height, s.height());
        row.items.push_back(i);
    }
    return rows;
}

QSizeF flowSizeThatFits(const FlowRowSpec& spec, const std::vector<FlowItem>& items,
                        std::optional<double> width) {
    // With no width proposed, infinity puts all views in a single row at their ideal widths.
    const auto rows =
        flowArrange(spec, items, width.value_or(std::numeric_limits<double>::infinity()));
    double w = 0;
    double h = 0;
    for (const FlowRowRow& row : rows) {
        w = std::max(w, row.width);
        h += row.height;
    }
    if (width) {
        w = std::min(w, *width);
    }
    // There is at least one row here, so the unsigned subtraction cannot wrap around.
    h += spec.lineSpacing * double(rows.size() - 1);
    // No views: one empty row, nothing to space.
    if (items.empty()) {
        return QSizeF(0, 0);
    }
    return QSizeF(w, h);
}

std::vector<QRectF> flowPlace(const FlowRowSpec& spec, const std::vector<FlowItem>& items,
                              const QRectF& bounds) {
    // Frames are stored by item index, so the result has the order of `items` whatever the rows.
    std::vector<QRectF> frames(items.size());
    double y = bounds.top();
    for (const FlowRowRow& row : flowArrange(spec, items, bounds.width())) {
        double x = bounds.left();
        for (int i : row.items) {
            const FlowItem& item = items[size_t(i)];
            // Must offer the same width as flowArrange() did, or the view may not match the row
            // height worked out there.
            const QSizeF s = item.measure(std::min(item.idealWidth, bounds.width()));
            // A view 20 high in a row of 30 starts 5 below the top of the row.
            frames[size_t(i)] =
                QRectF(x, y + (row.height - s.height()) * 0.5, s.width(), s.height());
            x += s.width() + spec.spacing;
        }
        y += row.height + spec.lineSpacing;
    }
    return frames;
}

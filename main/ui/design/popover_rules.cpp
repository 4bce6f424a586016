// SPDX-License-Identifier: MIT
#include "ui/design/popover_rules.h"

#include <algorithm>

// Works out both vertical positions first, then picks the side, then clamps, so the reported edge
// is the chosen side even when clamping moves the popover. QRect's right() and bottom() are the
// last pixel inside, hence the + 1 terms. A popover larger than the area is pinned to its left or
// top, which also keeps the clamp bounds in order.
PopoverPlacement placePopover(const QRect& anchor, QSize size, PopoverEdge asked,
                              const QRect& available, int gap) {
    const int x = anchor.center().x() - size.width() / 2 + 1;
    const int belowY = anchor.bottom() + 1 + gap;
    const int aboveY = anchor.top() - gap - size.height();
    if (available.isEmpty()) {
        return {QPoint(x, asked == PopoverEdge::below ? belowY : aboveY), asked};
    }
    const bool fitsBelow = belowY + size.height() <= available.bottom() + 1;
    const bool fitsAbove = aboveY >= available.top();
    PopoverEdge edge = asked;
    if (asked == PopoverEdge::below && !fitsBelow && fitsAbove) {
        edge = PopoverEdge::above;
    } else if (asked == PopoverEdge::above && !fitsAbove && fitsBelow) {
        edge = PopoverEdge::below;
    }
    const int maxX = std::max(available.left(), available.right() + 1 - size.width());
    const int maxY = std::max(available.top(), available.bottom() + 1 - size.height());
    const int y = edge == PopoverEdge::below ? belowY : aboveY;
    return {QPoint(std::clamp(x, available.left(), maxX), std::clamp(y, available.top(), maxY)),
            edge};
}

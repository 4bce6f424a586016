// SPDX-License-Identifier: MIT
#include "ui/design/sheet_rules.h"

#include <algorithm>

QPoint sheetTopLeft(QSize sheetFrame, const QRect& windowFrame, const QRect& available) {
    // Centred by the rectangles' exact middles (QRect::center() rounds down).
    int x = windowFrame.left() + (windowFrame.width() - sheetFrame.width()) / 2;
    int y = windowFrame.top() + (windowFrame.height() - sheetFrame.height()) / 2;
    if (!available.isEmpty()) {
        // The top left edge wins when the sheet is larger than the screen: its title bar stays
        // reachable.
        x = std::max(available.left(), std::min(x, available.right() + 1 - sheetFrame.width()));
        y = std::max(available.top(), std::min(y, available.bottom() + 1 - sheetFrame.height()));
    }
    return {x, y};
}

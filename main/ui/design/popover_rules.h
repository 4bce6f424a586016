// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where an anchored popover goes: centred on its anchor, `gap` below or above it as asked, kept
// inside the available screen area. When the asked side has no room and the other side has, it
// opens on the other side; when neither has, it stays on the asked side, pushed onto the screen.
enum class PopoverEdge { below, above };

inline constexpr int kPopoverGap = 6;

struct PopoverPlacement {
    QPoint topLeft;
    PopoverEdge edge;  // the side it opened on
};

// `anchor` and `available` are in global coordinates; an empty `available` means no screen is
// known and nothing is clamped.
PopoverPlacement placePopover(const QRect& anchor, QSize size, PopoverEdge asked,
                              const QRect& available, int gap = kPopoverGap);

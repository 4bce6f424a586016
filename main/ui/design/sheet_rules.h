// SPDX-License-Identifier: MIT
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

// Where a sheet (a dialog that belongs to one window) goes: its frame centred on the window's
// frame, then moved as little as needed to lie on the available screen area. A sheet smaller
// than its window so lies inside it. All in global coordinates; an empty `available` means no
// screen is known and nothing is clamped.
QPoint sheetTopLeft(QSize sheetFrame, const QRect& windowFrame, const QRect& available);

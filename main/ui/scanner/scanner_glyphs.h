// SPDX-License-Identifier: MIT
#pragma once

#include <QColor>
#include <QRectF>
#include <QString>

class QPainter;

// Draws a symbol into `box` from a pixmap made once per name, colour, size and pixel ratio, on
// the device pixel grid as the vector glyph would be. Rendering the vector glyph costs more than
// the rest of a list row; the scanner shows a handful of symbols in a handful of colours, so the
// cache stays small. Main thread only.
void paintCachedGlyph(QPainter& painter, const QRectF& box, const QString& name,
                      const QColor& color);

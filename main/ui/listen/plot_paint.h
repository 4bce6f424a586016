// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>
#include <QRectF>
#include <QSize>

class QBrush;
class QPainter;

// Painting of the plots' tall areas. The raster engine hands any fill or image taller than ~96
// device rows to its thread pool, and on a live spectrum waking the pool each frame costs more
// than the pixels: these keep such work on the painting thread.
namespace plot_paint {

// Puts an opaque image of device pixels (its pixel ratio set) at the painter's top left. When
// the painter's target is a 32-bit image, the rows are copied as they are.
void drawOpaqueFrame(QPainter& painter, const QImage& frame);

// The device pixels a widget's paint event covers at the painter's origin, `size` logical pixels,
// as an image of `format` (RGB32 or ARGB32 premultiplied) that shares the painter's target
// memory, so an opaque frame can be composed where it is shown instead of copied there. Null
// unless the painter draws straight onto a 32-bit image, at its pixel ratio and moved by whole
// device pixels only, and
// this paint may change every pixel of the area (a partial repaint must not touch pixels outside
// it, which widgets over the area may not repaint). Writes must keep every pixel opaque.
QImage directFrame(QPainter& painter, QSize size, QImage::Format format);

// Fills `area` (logical) with `brush` in bands of whole device rows, short enough to stay on
// this thread, so the bands meet exactly.
void fillTall(QPainter& painter, const QRectF& area, const QBrush& brush);

}  // namespace plot_paint

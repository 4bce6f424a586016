// SPDX-License-Identifier: MIT
#pragma once

#include <QRectF>

class QBrush;
class QImage;
class QPainter;

// Painting of the plots' tall areas. The raster engine hands any fill or image taller than ~96
// device rows to its thread pool, and on a live spectrum waking the pool each frame costs more
// than the pixels: these keep such work on the painting thread.
namespace plot_paint {

// Puts an opaque image of device pixels (its pixel ratio set) at the painter's top left. When
// the painter's target is a 32-bit image, the rows are copied as they are.
void drawOpaqueFrame(QPainter& painter, const QImage& frame);

// Fills `area` (logical) with `brush` in bands of whole device rows, short enough to stay on
// this thread, so the bands meet exactly.
void fillTall(QPainter& painter, const QRectF& area, const QBrush& brush);

}  // namespace plot_paint

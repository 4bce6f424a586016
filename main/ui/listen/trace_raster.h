// SPDX-License-Identifier: MIT
#pragma once

#include <span>

#include <QColor>
#include <QImage>

// Rasterises the spectrum trace straight into pixels: the gradient fill under it and the line as
// one vertical run per device-pixel column. QPainter's antialiased path stroking over ~1600
// points cost 24 ms a frame at 2x; these runs cost well under a millisecond.
class TraceRaster {
public:
    // Draws `ys` (one y per device column, device pixels) into `image`, which is resized to
    // width x height (ARGB32 premultiplied) and cleared first. `lineWidth` in device pixels.
    void paint(QImage& image, std::span<const float> ys, int width, int height, QColor top,
               QColor bottom, QColor line, double lineWidth);
    // The glow: the line only, `lineWidth` wide, then blurred twice by a 3-tap box. Meant for an
    // image a quarter of the plot's size that is scaled up smoothly.
    void paintGlow(QImage& image, std::span<const float> ys, int width, int height, QColor colour,
                   double lineWidth);

private:
    void ensure(QImage& image, int width, int height);
    void lineRuns(QImage& image, std::span<const float> ys, QRgb colour, double lineWidth);
};

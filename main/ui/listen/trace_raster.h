// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

#include <QColor>
#include <QImage>

// Rasterises the spectrum trace straight into pixels: the gradient fill under it and the line as
// one vertical run per device-pixel column. QPainter's antialiased path stroking over ~1600
// points cost 24 ms a frame at 2x; these runs cost well under a millisecond.
//
// Everything is blended into one opaque frame (the plot's ground and grid, copied in by the
// caller), so the window composites a single opaque image instead of three translucent layers.
class TraceRaster {
public:
    // Blends the fill (gradient from `top` at the top row to `bottom` at the last) under `ys` and
    // the line over it into `frame` (RGB32, or opaque ARGB32 premultiplied). `ys` holds one y per
    // device column in device pixels; `lineWidth` in device pixels; `ground` is the frame's plain
    // background colour, which gets a precomputed blend.
    void paintOver(QImage& frame, std::span<const float> ys, QColor top, QColor bottom, QColor line,
                   double lineWidth, QRgb ground);
    // The glow's coverage: the line only, `lineWidth` wide, then blurred twice by a 3-tap box,
    // one byte a pixel. Meant for a quarter of the plot's size; addGlow() scales it up.
    void paintGlow(std::span<const float> ys, int width, int height, double lineWidth);
    // Blends the glow in `colour`, scaled up bilinearly to the frame's size, over `frame`,
    // touching only the band around the trace where it is lit.
    void addGlow(QImage& frame, QColor colour);
    int glowWidth() const { return m_glowWidth; }
    int glowHeight() const { return m_glowHeight; }

private:
    static std::pair<float, float> run(std::span<const float> ys, int x, int n, int h, float half);
    // Calls cover(x, row, coverage 0..1) for every pixel the line crosses in an image h rows high.
    template <class Cover>
    static void eachCoveredPixel(std::span<const float> ys, int w, int h, double lineWidth,
                                 Cover&& cover);
    void lineRuns(QImage& image, std::span<const float> ys, QRgb colour, double lineWidth);

    std::vector<QRgb> m_rows;
    std::vector<int> m_first;
    std::vector<uint8_t> m_glow;
    int m_glowWidth = 0;
    int m_glowHeight = 0;
};

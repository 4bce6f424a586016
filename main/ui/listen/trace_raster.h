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
// Everything is blended into one opaque frame over the plot's ground and grid, so the window
// composites a single opaque image instead of three translucent layers.
class TraceRaster {
public:
    // Prepares the fill for frames painted over `ground` (the plot's ground and grid, RGB32 or
    // opaque ARGB32 premultiplied): a copy of it with the fill's gradient, from `top` at the top
    // row to `bottom` at the last, blended over every pixel. Kept until called again, so a frame
    // picks its pixels from the two pictures instead of blending the fill again.
    void setFill(const QImage& ground, QColor top, QColor bottom);
    const QImage& filled() const { return m_filled; }
    // Writes `frame` (the ground's size and format; reallocated when it differs): the ground
    // above the trace, the filled ground under it, the partly covered pixel between, and the
    // line over them. `ys` holds one y per device column in device pixels (columns past its end
    // stay unfilled); `lineWidth` in device pixels.
    void paintTrace(QImage& frame, const QImage& ground, std::span<const float> ys, QColor line,
                    double lineWidth);
    // The glow's coverage: the line only, `lineWidth` wide, then blurred twice by a 3-tap box,
    // one byte a pixel. Meant for a quarter of the plot's size; addGlow() scales it up.
    void paintGlow(std::span<const float> ys, int width, int height, double lineWidth);
    // Blends the glow in `colour`, scaled up bilinearly to the frame's size, over `frame`,
    // touching only the band around the trace where it is lit.
    void addGlow(QImage& frame, QColor colour);
    // The glow's coverage, glowWidth() x glowHeight() bytes, row by row.
    const std::vector<uint8_t>& glow() const { return m_glow; }
    int glowWidth() const { return m_glowWidth; }
    int glowHeight() const { return m_glowHeight; }

private:
    // A frame pixel's two glow samples and the second one's weight out of 256.
    struct Tap {
        int i0;
        int i1;
        int w;
    };

    static std::pair<float, float> run(std::span<const float> ys, int x, int n, int h, float half);
    // Calls cover(x, row, coverage 0..1) for every pixel the line crosses in an image h rows high.
    template <class Cover>
    static void eachCoveredPixel(std::span<const float> ys, int w, int h, double lineWidth,
                                 Cover&& cover);
    void lineRuns(QImage& image, std::span<const float> ys, QRgb colour, double lineWidth);

    QImage m_filled;
    std::vector<QRgb> m_rows;  // the fill's colour per row, premultiplied
    std::vector<int> m_first;
    std::vector<uint8_t> m_glow;
    std::vector<uint8_t> m_blurred;
    int m_glowWidth = 0;
    int m_glowHeight = 0;
    // addGlow's taps, kept while the frame's and the glow's sizes stay.
    std::vector<Tap> m_xTaps;
    std::vector<Tap> m_yTaps;
    QSize m_tapsOut;
    QSize m_tapsIn;
    std::vector<uint32_t> m_cover;  // addGlow's coverage of one frame row
};

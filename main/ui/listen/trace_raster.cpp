// SPDX-License-Identifier: MIT
#include "ui/listen/trace_raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

QRgb premultiplied(QColor c, double coverage = 1.0) {
    const double a = std::clamp(c.alphaF() * coverage, 0.0, 1.0);
    return qRgba(static_cast<int>(c.red() * a + 0.5), static_cast<int>(c.green() * a + 0.5),
                 static_cast<int>(c.blue() * a + 0.5), static_cast<int>(255 * a + 0.5));
}

// v / 255, rounded down, in each of the two 16-bit halves of v (each at most 255 * 255).
inline uint32_t halvesOver255(uint32_t v) {
    return ((v + 0x00010001u + ((v >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
}

// Source-over of a premultiplied colour scaled by coverage (0..257): each channel is
// src * cover / 256 + dst * (255 - src alpha * cover / 256) / 255, rounded down, worked out two
// channels at a time (no half overflows into the other, and no channel passes 255).
inline QRgb blend(QRgb dst, QRgb src, int cover) {
    const auto c = static_cast<uint32_t>(cover);
    const uint32_t left = 255 - (qAlpha(src) * c >> 8);
    const uint32_t rb = ((src & 0x00ff00ffu) * c >> 8) & 0x00ff00ffu;
    const uint32_t ag = (((src >> 8) & 0x00ff00ffu) * c >> 8) & 0x00ff00ffu;
    return (rb + halvesOver255((dst & 0x00ff00ffu) * left))
           | ((ag + halvesOver255(((dst >> 8) & 0x00ff00ffu) * left)) << 8);
}

// Blending over opaque pixels keeps them opaque, so RGB32 frames take the same arithmetic.
bool opaqueFrame(const QImage& frame) {
    return frame.format() == QImage::Format_RGB32
           || frame.format() == QImage::Format_ARGB32_Premultiplied;
}

float clampY(float y, int height) {
    if (!std::isfinite(y)) {
        return static_cast<float>(height);
    }
    return std::clamp(y, 0.0f, static_cast<float>(height));
}

}  // namespace

// The rows one column's line covers: from this column's point halfway towards each neighbour,
// widened by half the line width.
std::pair<float, float> TraceRaster::run(std::span<const float> ys, int x, int n, int h,
                                         float half) {
    const float y = clampY(ys[static_cast<size_t>(x)], h);
    float lo = y;
    float hi = y;
    if (x > 0) {
        const float m = (y + clampY(ys[static_cast<size_t>(x - 1)], h)) / 2;
        lo = std::min(lo, m);
        hi = std::max(hi, m);
    }
    if (x + 1 < n) {
        const float m = (y + clampY(ys[static_cast<size_t>(x + 1)], h)) / 2;
        lo = std::min(lo, m);
        hi = std::max(hi, m);
    }
    return {lo - half, hi + half};
}

template <class Cover>
void TraceRaster::eachCoveredPixel(std::span<const float> ys, int w, int h, double lineWidth,
                                   Cover&& cover) {
    const int n = std::min<int>(w, static_cast<int>(ys.size()));
    const float half = static_cast<float>(std::max(0.5, lineWidth / 2));
    for (int x = 0; x < n; ++x) {
        const auto [lo, hi] = run(ys, x, n, h, half);
        const int r0 = std::max(0, static_cast<int>(std::floor(lo)));
        const int r1 = std::min(h - 1, static_cast<int>(std::ceil(hi)) - 1);
        for (int r = r0; r <= r1; ++r) {
            const float c = std::min(hi, r + 1.0f) - std::max(lo, static_cast<float>(r));
            cover(x, r, std::clamp(c, 0.0f, 1.0f));
        }
    }
}

void TraceRaster::lineRuns(QImage& image, std::span<const float> ys, QRgb colour,
                           double lineWidth) {
    eachCoveredPixel(ys, image.width(), image.height(), lineWidth, [&](int x, int r, float cover) {
        auto* px = reinterpret_cast<QRgb*>(image.scanLine(r)) + x;
        *px = blend(*px, colour, static_cast<int>(cover * 256));
    });
}

void TraceRaster::setFill(const QImage& ground, QColor top, QColor bottom) {
    const int w = ground.width();
    const int h = ground.height();
    m_filled = QImage();
    m_rows.clear();
    if (w < 1 || h < 1 || !opaqueFrame(ground)) {
        return;
    }
    // The gradient, one premultiplied colour per row.
    m_rows.resize(static_cast<size_t>(h));
    for (int r = 0; r < h; ++r) {
        const double t = h > 1 ? static_cast<double>(r) / (h - 1) : 0;
        QColor c;
        c.setRgbF(static_cast<float>(top.redF() + (bottom.redF() - top.redF()) * t),
                  static_cast<float>(top.greenF() + (bottom.greenF() - top.greenF()) * t),
                  static_cast<float>(top.blueF() + (bottom.blueF() - top.blueF()) * t),
                  static_cast<float>(top.alphaF() + (bottom.alphaF() - top.alphaF()) * t));
        m_rows[static_cast<size_t>(r)] = premultiplied(c);
    }
    m_filled = ground.copy();
    for (int r = 0; r < h; ++r) {
        const QRgb c = m_rows[static_cast<size_t>(r)];
        auto* px = reinterpret_cast<QRgb*>(m_filled.scanLine(r));
        for (int x = 0; x < w; ++x) {
            px[x] = blend(px[x], c, 256);
        }
    }
}

void TraceRaster::paintTrace(QImage& frame, const QImage& ground, std::span<const float> ys,
                             QColor line, double lineWidth) {
    const int w = ground.width();
    const int h = ground.height();
    if (w < 1 || h < 1 || !opaqueFrame(ground)) {
        return;
    }
    if (frame.size() != ground.size() || frame.format() != ground.format()) {
        frame = QImage(ground.size(), ground.format());
    }
    frame.setDevicePixelRatio(ground.devicePixelRatio());
    const bool fill = m_filled.size() == ground.size() && m_filled.format() == ground.format();
    const int n = fill ? std::min<int>(w, static_cast<int>(ys.size())) : 0;
    // The first filled row of each column; the columns past the trace are never filled.
    m_first.assign(static_cast<size_t>(w), h);
    for (int x = 0; x < n; ++x) {
        m_first[static_cast<size_t>(x)] =
            static_cast<int>(std::ceil(clampY(ys[static_cast<size_t>(x)], h)));
    }
    // Row by row so memory is read and written in order; each pixel comes from one of the two
    // pictures.
    const int* first = m_first.data();
    for (int r = 0; r < h; ++r) {
        const auto* above = reinterpret_cast<const QRgb*>(ground.constScanLine(r));
        const auto* below = fill ? reinterpret_cast<const QRgb*>(m_filled.constScanLine(r)) : above;
        auto* px = reinterpret_cast<QRgb*>(frame.scanLine(r));
        for (int x = 0; x < w; ++x) {
            const uint32_t under = 0u - static_cast<uint32_t>(r >= first[x]);
            px[x] = (below[x] & under) | (above[x] & ~under);
        }
    }
    // The partly covered pixel above each column's fill.
    for (int x = 0; x < n; ++x) {
        const float y = clampY(ys[static_cast<size_t>(x)], h);
        const int top = m_first[static_cast<size_t>(x)];
        if (top > 0 && top - 1 < h) {
            const float cover = top - y;
            auto* px = reinterpret_cast<QRgb*>(frame.scanLine(top - 1)) + x;
            *px = blend(*px, m_rows[static_cast<size_t>(top - 1)], static_cast<int>(cover * 256));
        }
    }
    lineRuns(frame, ys, premultiplied(line), lineWidth);
}

void TraceRaster::paintGlow(std::span<const float> ys, int width, int height, double lineWidth) {
    // Coverage only: the glow has one colour, so blurring one byte a pixel instead of four
    // premultiplied channels gives the same picture at a quarter of the work.
    m_glowWidth = std::max(1, width);
    m_glowHeight = std::max(1, height);
    const int w = m_glowWidth;
    const int h = m_glowHeight;
    const auto at = [w](int x, int r) { return static_cast<size_t>(r) * w + x; };
    m_glow.assign(static_cast<size_t>(w) * h, 0);
    eachCoveredPixel(ys, w, h, lineWidth, [&](int x, int r, float cover) {
        m_glow[at(x, r)] = static_cast<uint8_t>(cover * 255 + 0.5f);
    });
    // Two passes of a 3-tap box in each direction, rounded.
    std::vector<uint8_t>& copy = m_blurred;
    for (int pass = 0; pass < 2; ++pass) {
        copy = m_glow;
        for (int r = 0; r < h; ++r) {
            const uint8_t* in = copy.data() + at(0, r);
            uint8_t* out = m_glow.data() + at(0, r);
            for (int x = 0; x < w; ++x) {
                const int sum = in[std::max(0, x - 1)] + in[x] + in[std::min(w - 1, x + 1)];
                out[x] = static_cast<uint8_t>((sum + 1) / 3);
            }
        }
        copy = m_glow;
        for (int r = 0; r < h; ++r) {
            const uint8_t* above = copy.data() + at(0, std::max(0, r - 1));
            const uint8_t* here = copy.data() + at(0, r);
            const uint8_t* below = copy.data() + at(0, std::min(h - 1, r + 1));
            uint8_t* out = m_glow.data() + at(0, r);
            for (int x = 0; x < w; ++x) {
                out[x] = static_cast<uint8_t>((above[x] + here[x] + below[x] + 1) / 3);
            }
        }
    }
}

void TraceRaster::addGlow(QImage& frame, QColor colour) {
    const int gw = m_glowWidth;
    const int gh = m_glowHeight;
    const int w = frame.width();
    const int h = frame.height();
    if (m_glow.empty() || w < 1 || h < 1 || !opaqueFrame(frame)) {
        return;
    }
    // Sample positions of pixel centres, in glow pixels, with 8-bit weights (a smooth scale).
    auto taps = [](std::vector<Tap>& t, int out, int in) {
        t.resize(static_cast<size_t>(out));
        for (int o = 0; o < out; ++o) {
            const double f = (o + 0.5) * in / out - 0.5;
            const int i0 = std::clamp(static_cast<int>(std::floor(f)), 0, in - 1);
            const int i1 = std::min(i0 + 1, in - 1);
            const int weight = f <= 0 ? 0 : static_cast<int>((f - std::floor(f)) * 256 + 0.5);
            t[static_cast<size_t>(o)] = {i0, i1, std::clamp(weight, 0, 256)};
        }
    };
    if (m_tapsOut != QSize(w, h) || m_tapsIn != QSize(gw, gh)) {
        taps(m_xTaps, w, gw);
        taps(m_yTaps, h, gh);
        m_tapsOut = QSize(w, h);
        m_tapsIn = QSize(gw, gh);
    }
    const QRgb tint = premultiplied(colour);
    // Each glow row's first and last lit column; -1 when it is dark.
    std::vector<std::pair<int, int>> lit(static_cast<size_t>(gh), {-1, -1});
    for (int r = 0; r < gh; ++r) {
        const uint8_t* line = m_glow.data() + static_cast<size_t>(r) * gw;
        int first = 0;
        while (first < gw && line[first] == 0) {
            ++first;
        }
        if (first == gw) {
            continue;
        }
        int last = gw - 1;
        while (line[last] == 0) {
            --last;
        }
        lit[static_cast<size_t>(r)] = {first, last};
    }
    // One interpolated glow row, with a dark column on each side so the taps need no clamps.
    std::vector<uint16_t> row(static_cast<size_t>(gw) + 2, 0);
    const uint16_t* lit1 = row.data() + 1;
    m_cover.resize(static_cast<size_t>(w));
    const double scale = static_cast<double>(w) / gw;
    for (int y = 0; y < h; ++y) {
        const Tap ty = m_yTaps[static_cast<size_t>(y)];
        const auto l0 = lit[static_cast<size_t>(ty.i0)];
        const auto l1 = lit[static_cast<size_t>(ty.i1)];
        if (l0.first < 0 && l1.first < 0) {
            continue;
        }
        const int j0 = l0.first < 0   ? l1.first
                       : l1.first < 0 ? l0.first
                                      : std::min(l0.first, l1.first);
        const int j1 = std::max(l0.second, l1.second);
        const uint8_t* a = m_glow.data() + static_cast<size_t>(ty.i0) * gw;
        const uint8_t* b = m_glow.data() + static_cast<size_t>(ty.i1) * gw;
        std::fill(row.begin(), row.end(), 0);
        for (int j = j0; j <= j1; ++j) {
            row[static_cast<size_t>(j) + 1] =
                static_cast<uint16_t>((a[j] * (256 - ty.w) + b[j] * ty.w) >> 8);
        }
        auto* px = reinterpret_cast<QRgb*>(frame.scanLine(y));
        // Only the frame columns whose taps can reach a lit stretch of the row; the dark
        // stretches between (the far sides of a peak) are skipped.
        int next = 0;
        int j = j0;
        while (j <= j1) {
            if (lit1[j] == 0) {
                ++j;
                continue;
            }
            const int start = j;
            while (j <= j1 && lit1[j] != 0) {
                ++j;
            }
            const int x0 = std::max(next, static_cast<int>(std::floor((start - 1) * scale)));
            const int x1 = std::min(w - 1, static_cast<int>(std::ceil((j + 1) * scale)));
            // The coverage first, then one blend per pixel without a branch (a coverage of 0
            // leaves a pixel as it is), which the compiler can run several pixels at a time.
            uint32_t* cover = m_cover.data();
            for (int x = x0; x <= x1; ++x) {
                const Tap tx = m_xTaps[static_cast<size_t>(x)];
                const uint32_t c = (lit1[tx.i0] * (256 - tx.w) + lit1[tx.i1] * tx.w) >> 8;
                cover[x] = c + (c >> 7);
            }
            for (int x = x0; x <= x1; ++x) {
                px[x] = blend(px[x], tint, static_cast<int>(cover[x]));
            }
            next = std::max(next, x1 + 1);
        }
    }
}

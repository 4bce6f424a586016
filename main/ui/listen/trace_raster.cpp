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

// Source-over of a premultiplied colour scaled by coverage (0..256).
inline QRgb blend(QRgb dst, QRgb src, int cover) {
    const int sa = qAlpha(src) * cover >> 8;
    const int inv = 255 - sa;
    return qRgba((qRed(src) * cover >> 8) + qRed(dst) * inv / 255,
                 (qGreen(src) * cover >> 8) + qGreen(dst) * inv / 255,
                 (qBlue(src) * cover >> 8) + qBlue(dst) * inv / 255, sa + qAlpha(dst) * inv / 255);
}

float clampY(float y, int height) {
    if (!std::isfinite(y))
        return static_cast<float>(height);
    return std::clamp(y, 0.0f, static_cast<float>(height));
}

}  // namespace

void TraceRaster::ensure(QImage& image, int width, int height) {
    if (image.width() != width || image.height() != height
        || image.format() != QImage::Format_ARGB32_Premultiplied) {
        image =
            QImage(std::max(1, width), std::max(1, height), QImage::Format_ARGB32_Premultiplied);
    }
    image.fill(Qt::transparent);
}

void TraceRaster::lineRuns(QImage& image, std::span<const float> ys, QRgb colour,
                           double lineWidth) {
    const int w = image.width();
    const int h = image.height();
    const int n = std::min<int>(w, static_cast<int>(ys.size()));
    const float half = static_cast<float>(std::max(0.5, lineWidth / 2));
    for (int x = 0; x < n; ++x) {
        const float y = clampY(ys[static_cast<size_t>(x)], h);
        // The run joins this column's point halfway towards each neighbour.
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
        lo -= half;
        hi += half;
        const int r0 = std::max(0, static_cast<int>(std::floor(lo)));
        const int r1 = std::min(h - 1, static_cast<int>(std::ceil(hi)) - 1);
        for (int r = r0; r <= r1; ++r) {
            const float cover = std::min(hi, r + 1.0f) - std::max(lo, static_cast<float>(r));
            auto* px = reinterpret_cast<QRgb*>(image.scanLine(r)) + x;
            *px = blend(*px, colour, static_cast<int>(std::clamp(cover, 0.0f, 1.0f) * 256));
        }
    }
}

void TraceRaster::paint(QImage& image, std::span<const float> ys, int width, int height, QColor top,
                        QColor bottom, QColor line, double lineWidth) {
    ensure(image, width, height);
    const int w = image.width();
    const int h = image.height();
    // The fill's gradient, one premultiplied colour per row.
    std::vector<QRgb> rows(static_cast<size_t>(h));
    for (int r = 0; r < h; ++r) {
        const double t = h > 1 ? static_cast<double>(r) / (h - 1) : 0;
        QColor c;
        c.setRgbF(static_cast<float>(top.redF() + (bottom.redF() - top.redF()) * t),
                  static_cast<float>(top.greenF() + (bottom.greenF() - top.greenF()) * t),
                  static_cast<float>(top.blueF() + (bottom.blueF() - top.blueF()) * t),
                  static_cast<float>(top.alphaF() + (bottom.alphaF() - top.alphaF()) * t));
        rows[static_cast<size_t>(r)] = premultiplied(c);
    }
    const int n = std::min<int>(w, static_cast<int>(ys.size()));
    const auto stride = static_cast<size_t>(image.bytesPerLine() / 4);
    auto* bits = reinterpret_cast<QRgb*>(image.bits());
    for (int x = 0; x < n; ++x) {
        const float y = clampY(ys[static_cast<size_t>(x)], h);
        const int first = static_cast<int>(std::ceil(y));
        if (first > 0 && first - 1 < h) {
            const float cover = first - y;
            QRgb& px = bits[static_cast<size_t>(first - 1) * stride + static_cast<size_t>(x)];
            px = blend(px, rows[static_cast<size_t>(first - 1)], static_cast<int>(cover * 256));
        }
        for (int r = first; r < h; ++r) {
            bits[static_cast<size_t>(r) * stride + static_cast<size_t>(x)] =
                rows[static_cast<size_t>(r)];
        }
    }
    lineRuns(image, ys, premultiplied(line), lineWidth);
}

void TraceRaster::paintGlow(QImage& image, std::span<const float> ys, int width, int height,
                            QColor colour, double lineWidth) {
    ensure(image, width, height);
    lineRuns(image, ys, premultiplied(colour), lineWidth);
    const int w = image.width();
    const int h = image.height();
    std::vector<QRgb> scratch(static_cast<size_t>(std::max(w, h)));
    auto avg = [](QRgb a, QRgb b, QRgb c) {
        return qRgba((qRed(a) + qRed(b) + qRed(c)) / 3, (qGreen(a) + qGreen(b) + qGreen(c)) / 3,
                     (qBlue(a) + qBlue(b) + qBlue(c)) / 3, (qAlpha(a) + qAlpha(b) + qAlpha(c)) / 3);
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (int r = 0; r < h; ++r) {
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
            std::copy(line, line + w, scratch.begin());
            for (int x = 0; x < w; ++x) {
                line[x] = avg(scratch[static_cast<size_t>(std::max(0, x - 1))],
                              scratch[static_cast<size_t>(x)],
                              scratch[static_cast<size_t>(std::min(w - 1, x + 1))]);
            }
        }
        // The vertical pass row by row from a copy, so memory is read in order.
        const QImage copy = image.copy();
        for (int r = 0; r < h; ++r) {
            const auto* above =
                reinterpret_cast<const QRgb*>(copy.constScanLine(std::max(0, r - 1)));
            const auto* here = reinterpret_cast<const QRgb*>(copy.constScanLine(r));
            const auto* below =
                reinterpret_cast<const QRgb*>(copy.constScanLine(std::min(h - 1, r + 1)));
            auto* line = reinterpret_cast<QRgb*>(image.scanLine(r));
            for (int x = 0; x < w; ++x)
                line[x] = avg(above[x], here[x], below[x]);
        }
    }
}

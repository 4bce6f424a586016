// SPDX-License-Identifier: MIT
#include "ui/station/scope_raster_rules.h"

#include <algorithm>
#include <cmath>

namespace {

// An opaque colour over an opaque pixel at alpha 0..256, rounded to nearest; red and blue
// share one multiplication (each product stays below 2^16).
inline std::uint32_t blend(std::uint32_t over, std::uint32_t under, unsigned alpha) {
    const unsigned inverse = 256 - alpha;
    const std::uint32_t rb =
        (((over & 0xFF00FFu) * alpha + (under & 0xFF00FFu) * inverse + 0x800080u) >> 8) & 0xFF00FFu;
    const std::uint32_t g =
        (((over & 0x00FF00u) * alpha + (under & 0x00FF00u) * inverse + 0x008000u) >> 8) & 0x00FF00u;
    return 0xFF000000u | rb | g;
}

}  // namespace

TraceColumns traceColumns(const std::vector<float>& levels, const LevelWindow& window, int columns,
                          int rows) {
    TraceColumns out;
    const size_t n = levels.size();
    if (n < 2 || columns < 1 || rows < 1) {
        return out;
    }
    const double range = window.top - window.bottom;
    const double h = rows;
    auto yOf = [&](size_t i) {
        const double v = levels[i];
        const double f =
            std::isfinite(v) && range > 0 ? std::clamp((v - window.bottom) / range, 0.0, 1.0) : 0.0;
        return (1 - f) * h;
    };
    // Level i lies at x = i * columns / (n - 1); y at any x follows the straight segments.
    const double perBin = double(columns) / double(n - 1);
    auto yAt = [&](double x) {
        const double position = std::clamp(x / perBin, 0.0, double(n - 1));
        const size_t i = std::min(n - 2, size_t(position));
        const double t = position - double(i);
        return yOf(i) + (yOf(i + 1) - yOf(i)) * t;
    };
    out.centre.resize(size_t(columns));
    out.low.resize(size_t(columns));
    out.high.resize(size_t(columns));
    size_t bin = 0;
    for (int c = 0; c < columns; ++c) {
        const double left = yAt(c);
        const double right = yAt(c + 1);
        double low = std::min(left, right);
        double high = std::max(left, right);
        // Every level inside the column widens its extent: a narrow peak stays visible.
        while (bin < n && double(bin) * perBin < c) {
            ++bin;
        }
        for (size_t i = bin; i < n && double(i) * perBin < c + 1; ++i) {
            low = std::min(low, yOf(i));
            high = std::max(high, yOf(i));
        }
        out.centre[size_t(c)] = float(yAt(c + 0.5));
        out.low[size_t(c)] = float(low);
        out.high[size_t(c)] = float(high);
    }
    return out;
}

void rasterSpectrum(QImage& target, const TraceColumns& columns,
                    const std::vector<std::uint32_t>& ground,
                    const std::vector<std::uint32_t>& filled, QRgb trace, float lineWidth,
                    std::vector<int>& clean) {
    if (target.isNull() || target.depth() != 32) {
        return;
    }
    const int width = std::min(target.width(), int(columns.centre.size()));
    const int height = std::min({target.height(), int(ground.size()), int(filled.size())});
    clean.resize(size_t(std::max(0, target.width())), 0);
    if (width <= 0 || height <= 0) {
        for (int y = 0; y < height; ++y) {
            auto* line = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
            for (int c = 0; c < target.width(); ++c) {
                if (y >= clean[size_t(c)]) {
                    line[c] = ground[size_t(y)];
                }
            }
        }
        std::fill(clean.begin(), clean.end(), std::max(0, height));
        return;
    }
    const float half = std::max(0.5f, lineWidth / 2);
    // Per column: the first filled row, the first row anything but ground reaches this frame,
    // and the first row to write (the higher of that and the previous frame's).
    std::vector<int> top(static_cast<size_t>(width), 0);
    std::vector<int> start(static_cast<size_t>(width), 0);
    int first = height;
    for (int c = 0; c < width; ++c) {
        const float y = columns.centre[size_t(c)];
        int reach = std::isfinite(y) ? std::clamp(int(std::lround(y)), 0, height) : height;
        top[size_t(c)] = reach;
        const float low = columns.low[size_t(c)];
        if (std::isfinite(low) && std::isfinite(columns.high[size_t(c)])) {
            reach = std::min(reach, std::clamp(int(std::floor(low - half)), 0, height));
        }
        start[size_t(c)] = std::clamp(std::min(reach, clean[size_t(c)]), 0, height);
        first = std::min(first, start[size_t(c)]);
        clean[size_t(c)] = reach;
    }
    for (int y = first; y < height; ++y) {
        auto* line = reinterpret_cast<std::uint32_t*>(target.scanLine(y));
        const std::uint32_t above = ground[size_t(y)];
        const std::uint32_t below = filled[size_t(y)];
        for (int c = 0; c < width; ++c) {
            if (y >= start[size_t(c)]) {
                line[c] = y >= top[size_t(c)] ? below : above;
            }
        }
    }
    // The line: each column's extent, widened by half the line width either side; the pixels
    // at its ends take the share of them the line covers.
    const std::uint32_t colour = 0xFF000000u | (trace & 0xFFFFFFu);
    for (int c = 0; c < width; ++c) {
        const float low = columns.low[size_t(c)];
        const float high = columns.high[size_t(c)];
        if (!std::isfinite(low) || !std::isfinite(high)) {
            continue;
        }
        const float from = std::max(0.0f, low - half);
        const float to = std::min(float(height), high + half);
        const int firstRow = int(std::floor(from));
        const int last = std::min(height - 1, int(std::ceil(to)) - 1);
        for (int y = std::max(0, firstRow); y <= last; ++y) {
            const float cover = std::min(to, float(y + 1)) - std::max(from, float(y));
            if (cover <= 0) {
                continue;
            }
            auto* pixel = reinterpret_cast<std::uint32_t*>(target.scanLine(y)) + c;
            *pixel = cover >= 1 ? colour : blend(colour, *pixel, unsigned(cover * 256));
        }
    }
}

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
                    SpectrumRows& rows) {
    if (target.isNull() || target.depth() != 32) {
        return;
    }
    const int columnsWide = target.width();
    const int width = std::min(columnsWide, int(columns.centre.size()));
    const int height = std::min({target.height(), int(ground.size()), int(filled.size())});
    rows.clean.resize(size_t(std::max(0, columnsWide)), 0);
    rows.settled.resize(size_t(std::max(0, columnsWide)), std::max(0, height));
    auto* const pixels = reinterpret_cast<std::uint32_t*>(target.bits());
    const auto stride = size_t(target.bytesPerLine()) / sizeof(std::uint32_t);
    if (height <= 0) {
        return;
    }
    if (width <= 0) {
        // No trace: ground wherever the last frame drew anything else.
        for (int c = 0; c < columnsWide; ++c) {
            for (int y = std::clamp(rows.clean[size_t(c)], 0, height); y < height; ++y) {
                pixels[size_t(y) * stride + size_t(c)] = ground[size_t(y)];
            }
            rows.clean[size_t(c)] = height;
            rows.settled[size_t(c)] = height;
        }
        return;
    }
    const float half = std::max(0.5f, lineWidth / 2);
    const std::uint32_t colour = 0xFF000000u | (trace & 0xFFFFFFu);
    // Column by column: neighbours share cache lines, so the short runs of rows stay cheap.
    for (int c = 0; c < width; ++c) {
        const auto column = size_t(c);
        const float centre = columns.centre[column];
        // The first filled row, and the first and last rows of the line (none when the
        // column's extent is not finite).
        const int top =
            std::isfinite(centre) ? std::clamp(int(std::lround(centre)), 0, height) : height;
        const float low = columns.low[column];
        const float high = columns.high[column];
        const bool line = std::isfinite(low) && std::isfinite(high);
        const float from = line ? std::max(0.0f, low - half) : 0.0f;
        const float to = line ? std::min(float(height), high + half) : 0.0f;
        const int lineFirst = line ? std::clamp(int(std::floor(from)), 0, height) : height;
        const int lineLast = line ? std::min(height - 1, int(std::ceil(to)) - 1) : -1;
        const int cleanNow = std::min(top, lineFirst);
        const int settledNow = std::max(top, lineLast + 1);
        const int begin = std::clamp(std::min(cleanNow, rows.clean[column]), 0, height);
        const int end = std::clamp(std::max(settledNow, rows.settled[column]), 0, height);
        std::uint32_t* pixel = pixels + size_t(begin) * stride + column;
        for (int y = begin; y < end; ++y, pixel += stride) {
            *pixel = y >= top ? filled[size_t(y)] : ground[size_t(y)];
        }
        // The line: the column's extent widened by half the line width either side; the
        // pixels at its ends take the share of them the line covers.
        for (int y = lineFirst; y <= lineLast; ++y) {
            const float cover = std::min(to, float(y + 1)) - std::max(from, float(y));
            if (cover <= 0) {
                continue;
            }
            std::uint32_t& p = pixels[size_t(y) * stride + column];
            p = cover >= 1 ? colour : blend(colour, p, unsigned(cover * 256));
        }
        rows.clean[column] = cleanNow;
        rows.settled[column] = std::max(cleanNow, settledNow);
    }
}

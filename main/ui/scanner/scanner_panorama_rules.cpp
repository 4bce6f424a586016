// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_panorama_rules.h"

#include <algorithm>
#include <cmath>

#include "core/common/formatters.h"

namespace panorama {

namespace {

// Turns a band's level cells, frequencies and times into strip geometry, title texts and a
// freshness test, with no state kept between calls. The cells go through columnLevels() first,
// which folds them into one peak per point of width; levelToY() then places those peaks for the
// line, the polygon and the per-column fill rows alike, so the three share one curve. Levels pass
// through usableLevel() while the columns are built and again in levelToY(), so a NaN or infinite
// level ends up on the bottom edge instead of in a coordinate.
float usableLevel(float level) {
    return std::isfinite(level) ? std::max(level, kLowestDB) : kLowestDB;
}

size_t columnCount(double width) {
    // The negated comparison also catches a NaN width, which compares false and yields one column.
    if (!(width >= 1.0)) {
        return 1;
    }
    // A strip is never wider than a screen; the cap only keeps absurd widths from allocating.
    return static_cast<size_t>(std::min(std::floor(width), 1.0e6));
}

}  // namespace

std::vector<float> columnLevels(std::span<const float> levels, double width) {
    const size_t n = levels.size();
    if (n < 2) {
        return {};
    }
    const size_t k = columnCount(width);
    std::vector<float> columns(k);
    for (size_t i = 0; i < k; ++i) {
        // Integer bounds share the cells out without gaps: 10 cells over 4 columns start at 0, 2,
        // 5 and 7. With more columns than cells, a + 1 keeps each column at one cell or more, so 3
        // cells over 5 columns read cells 0, 0, 1, 1, 2.
        const size_t a = i * n / k;
        const size_t e = std::min(std::max(a + 1, (i + 1) * n / k), n);
        float best = kLowestDB;
        for (size_t c = a; c < e; ++c) {
            best = std::max(best, usableLevel(levels[c]));
        }
        columns[i] = best;
    }
    return columns;
}

float levelToY(float level, float noiseFloor, float height) {
    // With a noise floor of -100 dB the bottom is -106 dB, so a level of -83 dB gives 23 / 46 =
    // 0.5, the middle of the strip.
    float t = (usableLevel(level) - (noiseFloor - kBelowFloorDB)) / kWindowDB;
    if (!std::isfinite(t)) {
        t = 0.0f;  // a broken noise floor puts the curve on the bottom edge
    }
    t = std::clamp(t, 0.0f, 1.0f);
    return (1.0f - t) * height;
}

QPolygonF curveLine(std::span<const float> columns, float noiseFloor, float height) {
    QPolygonF line;
    line.reserve(static_cast<qsizetype>(columns.size()));
    for (size_t i = 0; i < columns.size(); ++i) {
        line.append(QPointF(static_cast<double>(i), levelToY(columns[i], noiseFloor, height)));
    }
    return line;
}

QPolygonF curveArea(std::span<const float> columns, float noiseFloor, float height, double width) {
    QPolygonF area;
    area.reserve(static_cast<qsizetype>(columns.size()) + 3);
    area.append(QPointF(0, height));
    for (size_t i = 0; i < columns.size(); ++i) {
        area.append(QPointF(static_cast<double>(i), levelToY(columns[i], noiseFloor, height)));
    }
    area.append(QPointF(width, height));
    area.append(QPointF(0, height));
    return area;
}

std::vector<int> areaFirstRows(std::span<const float> columns, float noiseFloor, float height,
                               double width, double dpr, int deviceWidth, int deviceHeight) {
    std::vector<int> first(static_cast<size_t>(std::max(deviceWidth, 0)), deviceHeight);
    const size_t n = columns.size();
    if (n == 0 || !(dpr > 0) || !(width > 0)) {
        return first;
    }
    // The edge runs through a vertex at each whole x up to n - 1, then down to (width, height).
    std::vector<double> ys(n);
    for (size_t i = 0; i < n; ++i) {
        ys[i] = levelToY(columns[i], noiseFloor, height);
    }
    const double last = static_cast<double>(n - 1);
    for (size_t c = 0; c < first.size(); ++c) {
        // The centre of a device column, back in points: at dpr 2, column 3 samples x = 1.75,
        // three quarters of the way from vertex 1 to vertex 2.
        const double x = (static_cast<double>(c) + 0.5) / dpr;
        if (x > width) {
            break;  // right of the polygon
        }
        double y = 0;
        // Staying below the last vertex keeps ys[i + 1] in bounds.
        if (x < last) {
            const auto i = static_cast<size_t>(x);
            const double f = x - static_cast<double>(i);
            y = ys[i] + f * (ys[i + 1] - ys[i]);
        } else {
            // Past the last vertex the edge slopes down to the bottom right corner; when the width
            // ends exactly on that vertex there is no slope to divide by, and the edge counts as
            // already at the bottom.
            const double span = width - last;
            const double f = span > 0 ? (x - last) / span : 1.0;
            y = ys[n - 1] + f * (static_cast<double>(height) - ys[n - 1]);
        }
        // Rows whose centre lies below the edge: r + 0.5 > y in device pixels.
        const double row = std::floor(y * dpr + 0.5);
        // At dpr 1 an edge at y = 10.3 gives row 10, whose centre is 10.5, while y = 10.5 itself
        // gives row 11.
        first[c] = static_cast<int>(std::clamp(row, 0.0, static_cast<double>(deviceHeight)));
    }
    return first;
}

// The result is not clamped; hopShade() needs positions outside the strip to tell whether a span
// misses it. The range must have different bounds, since their difference is the divisor.
double frequencyToX(double hz, ClosedRange range, double width) {
    return width * (hz - range.lower) / (range.upper - range.lower);
}

std::optional<Shade> hopShade(double hopHz, double sampleRate, ClosedRange range, double width) {
    const double lo = frequencyToX(hopHz - kHopShare * sampleRate, range, width);
    const double hi = frequencyToX(hopHz + kHopShare * sampleRate, range, width);
    // A span that merely touches an edge has no width inside the strip and gives no shade; a NaN
    // bound fails the test in the same way.
    if (!(hi > 0 && lo < width)) {
        return std::nullopt;
    }
    return Shade{std::max(lo, 0.0), std::min(hi, width)};
}

QString rangeText(ClosedRange range) {
    return formatMHz(range.lower, 1) + QStringLiteral(" \u2013 ") + formatMHz(range.upper, 1);
}

QString countText(int count) {
    return QString::number(count) + QStringLiteral(" active");
}

QString dotTooltip(const ActiveSignal& signal) {
    return formatMHz(signal.frequency, 4) + QStringLiteral(" \u00B7 ") + signal.mode.friendlyName();
}

bool isFresh(Timestamp lastSeen, Timestamp now) {
    return secondsBetween(lastSeen, now) < kFreshSeconds;
}

}  // namespace panorama

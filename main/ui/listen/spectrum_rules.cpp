// SPDX-License-Identifier: MIT
#include "ui/listen/spectrum_rules.h"

#include <algorithm>
#include <cmath>

#include "core/common/formatters.h"
#include "core/radio/presets.h"

namespace spectrum_rules {

namespace {
// Turns levels, frequencies and gestures into plot positions, labels and zoom steps. The free
// functions keep no state and take the view and size on each call; ZoomAccumulator alone holds
// running totals between events. For a trace, levelWindow() picks the range, traceLevels() reduces
// the bins to columns and levelY() maps each column to a height. Grid lines and the passband both
// go through xOf(), which keeps them aligned, and hoverFrequency() is its inverse.
bool positiveFinite(double v) {
    return std::isfinite(v) && v > 0;
}
// NaN makes std::max and std::clamp depend on argument order, and an infinite bin would win its
// whole column, so both are replaced before any comparison.
float finiteOr(float v) {
    return std::isfinite(v) ? v : kSilentDb;
}
}  // namespace

// Rounding down in steps of 5 holds the window still while the floor wobbles: -97.3 and -95.1 both
// give a base of -100 and a window from -112 to -40.
LevelWindow levelWindow(float noiseFloor, LevelWindow last) {
    if (!std::isfinite(noiseFloor)) {
        return last;
    }
    const float base = std::floor(noiseFloor / 5.0f) * 5.0f;
    return {base - 12.0f, base + 60.0f};
}

// In a window from -112 to -40 with a height of 240, a level of -76 is halfway and gives 120. A
// window with no span puts every level at the bottom edge.
double levelY(float level, LevelWindow window, double height) {
    const float span = window.hi - window.lo;
    float t = span > 0 ? (finiteOr(level) - window.lo) / span : 0.0f;
    t = std::clamp(t, 0.0f, 1.0f);
    return (1.0 - t) * height;
}

// Needs a positive span, which frequencyGrid() checks first. A span of 2.4 MHz gives raw = 342857
// and b = 100000, so 5b = 500 kHz is the first step large enough. A span of 4.2 MHz gives raw =
// 600000, above 5b, and falls through to 1 MHz.
double gridStep(double span) {
    const double raw = span / 7;
    const double b = std::pow(10.0, std::floor(std::log10(raw)));
    for (double k : {1.0, 2.0, 2.5, 5.0}) {
        if (k * b >= raw) {
            return k * b;
        }
    }
    return 10 * b;
}

// A 500 kHz step computes 1 and is raised to 2; a 500 Hz step computes 4. The finite test comes
// before the cast because converting a non-finite double to int is undefined.
int gridDecimals(double step) {
    const double d = std::ceil(-std::log10(step / 1e6));
    if (!std::isfinite(d)) {
        return 2;
    }
    return static_cast<int>(std::clamp(d, 2.0, 4.0));
}

// From 99.1 MHz over 2.4 MHz the step is 500 kHz and k starts at 199, giving lines at 99.5, 100,
// 100.5 and 101 MHz; 101.5 is the excluded end. The limit of 64 lines also ends the loop.
std::vector<GridLine> frequencyGrid(double viewStart, double viewSpan, double width) {
    std::vector<GridLine> lines;
    if (!positiveFinite(viewSpan) || !std::isfinite(viewStart) || !positiveFinite(width)) {
        return lines;
    }
    const double step = gridStep(viewSpan);
    if (!positiveFinite(step)) {
        return lines;
    }
    const int decimals = gridDecimals(step);
    const double end = viewStart + viewSpan;
    // Index by multiples so rounding never skips or repeats a line.
    for (double k = std::ceil(viewStart / step); k * step < end && lines.size() < 64; k += 1) {
        const double f = k * step;
        lines.push_back({xOf(f, viewStart, viewSpan, width), formatMHzNumber(f, decimals)});
    }
    return lines;
}

std::vector<float> levelGrid(LevelWindow window) {
    std::vector<float> levels;
    if (!std::isfinite(window.lo) || !std::isfinite(window.hi)) {
        return levels;
    }
    // A window from -112 to -40 gives -110 to -50; -40 equals hi and is left out.
    for (float v = std::ceil(window.lo / 10.0f) * 10.0f; v < window.hi && levels.size() < 64;
         v += 10.0f) {
        levels.push_back(v);
    }
    return levels;
}

std::vector<float> traceLevels(std::span<const float> bins, double width, double scale) {
    const size_t n = bins.size();
    if (n < 2) {
        return {};
    }
    const double s = std::max(1.0, std::isfinite(scale) ? scale : 1.0);
    // Bounded before the conversion to size_t, which is undefined for a double out of range, and
    // this also limits the size of the column buffer.
    const double px = std::isfinite(width) ? std::clamp(width * s, 0.0, 65536.0) : 0.0;
    const size_t m = std::max<size_t>(2, static_cast<size_t>(px));
    std::vector<float> col(m);
    for (size_t i = 0; i < m; ++i) {
        // Ten bins over four columns split into 0-1, 2-4, 5-6 and 7-9, with no bin lost. When
        // there are more columns than bins, a + 1 gives each column at least one bin, so
        // neighbours repeat it.
        const size_t a = i * n / m;
        const size_t b = std::min(std::max((i + 1) * n / m, a + 1), n);
        float peak = kSilentDb;
        for (size_t j = a; j < b; ++j) {
            peak = std::max(peak, finiteOr(bins[j]));
        }
        col[i] = peak;
    }
    if (m <= 2) {
        return col;
    }
    std::vector<float> out(col);
    for (size_t i = 1; i + 1 < m; ++i) {
        // Reads `col` and writes `out`, so a smoothed column never feeds the next one. A peak of
        // -40 between two columns at -80 averages to -60, but the 3 dB limit holds it at -43. The
        // first and last columns stay unsmoothed.
        const float smooth = 0.25f * col[i - 1] + 0.5f * col[i] + 0.25f * col[i + 1];
        out[i] = std::max(smooth, col[i] - 3.0f);
    }
    return out;
}

Band passband(double frequency, double bandwidth, DemodMode mode) {
    if (mode == DemodMode::lsb) {
        return {frequency - bandwidth, frequency};
    }
    if (mode == DemodMode::usb) {
        return {frequency, frequency + bandwidth};
    }
    return {frequency - bandwidth / 2, frequency + bandwidth / 2};
}

// The result is not clamped: a frequency outside the view lands below 0 or beyond the width.
double xOf(double frequency, double viewStart, double viewSpan, double width) {
    if (!positiveFinite(viewSpan)) {
        return 0;
    }
    return (frequency - viewStart) / viewSpan * width;
}

Extent passbandExtent(Band band, double viewStart, double viewSpan, double width) {
    const double lo = xOf(band.low, viewStart, viewSpan, width);
    const double hi = xOf(band.high, viewStart, viewSpan, width);
    return {lo, std::max(3.0, hi - lo)};
}

double hoverLabelX(double hoverX, double width) {
    // The label sits 8 right of the pointer until it would start within 200 of the right edge: at
    // width 1000, a pointer at 900 puts it at 800.
    return std::min(hoverX + 8, width - 200);
}

double hoverFrequency(double hoverX, double viewStart, double viewSpan, double width) {
    if (!(width > 0)) {
        return viewStart;
    }
    return viewStart + (hoverX / width) * viewSpan;
}

QString hoverText(double frequency) {
    QString text;
    if (const ListenPreset* p = Presets::preset(frequency)) {
        text = p->name + QStringLiteral(" · ");
    }
    return text + formatMHz(frequency, 4);
}

QString zoomFactorText(double zoom) {
    if (zoom == 1.0 || !std::isfinite(zoom)) {
        return QStringLiteral("1×");
    }
    return QString::number(static_cast<long long>(std::llround(std::clamp(zoom, -1e9, 1e9))))
           + QStringLiteral("×");
}

int ZoomAccumulator::addPixels(double dy) {
    if (!std::isfinite(dy)) {
        return 0;
    }
    m_pixels += dy;
    if (m_pixels > 30) {
        // The excess is dropped, so a single jump of 90 pixels is one step, not three.
        m_pixels = 0;
        return 1;
    }
    if (m_pixels < -30) {
        m_pixels = 0;
        return -1;
    }
    return 0;
}

int ZoomAccumulator::addAngle(double eighthsOfDegree) {
    if (!std::isfinite(eighthsOfDegree)) {
        return 0;
    }
    m_angle += eighthsOfDegree;
    if (m_angle >= 120) {
        // The remainder is kept for wheels that report parts of a notch: two events of 80 reach
        // 160, give one step and leave 40.
        m_angle -= 120;
        return 1;
    }
    if (m_angle <= -120) {
        m_angle += 120;
        return -1;
    }
    return 0;
}

// Comparing logarithms makes equal ratios equal distances. From a start of 2, a magnification of
// 1.5 asks for 3; among 1, 2, 4 and 8 the choice is 4, because log2(3) is about 1.58 and nearer to
// 2 than to 1.
double pinchZoom(double start, double magnification, std::span<const double> levels) {
    if (levels.empty()) {
        return 1;
    }
    const double target = std::log2(magnification * start);
    double best = levels.front();
    // A magnification of 0 or below has no finite logarithm, so the zoom stays where the pinch
    // began.
    if (!std::isfinite(target)) {
        return start;
    }
    for (double level : levels.subspan(1)) {
        if (std::abs(std::log2(level) - target) < std::abs(std::log2(best) - target)) {
            best = level;
        }
    }
    return best;
}

}  // namespace spectrum_rules

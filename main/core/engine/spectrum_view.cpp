// SPDX-License-Identifier: MIT
#include "core/engine/spectrum_view.h"

#include <algorithm>
#include <cmath>

namespace spectrum_view {

// Turns a capture and its zoom into the part of the band on screen. The span feeds the left edge,
// and the left edge feeds the bin slice, so the frequency axis and the drawn bins share the same
// arithmetic. The zoom steps are searched in a sorted table, and nothing is kept between calls.
double viewSpan(const Capture& capture) {
    return capture.sampleRate / capture.zoom;
}

double viewStart(const Capture& capture) {
    const double span = viewSpan(capture);
    const double low = capture.centerFrequency - capture.sampleRate / 2.0;
    const double high = capture.centerFrequency + capture.sampleRate / 2.0;
    // The upper limit is applied last. At 2 MS/s around 100 MHz and zoom 4, listening at 100.9 MHz
    // asks for 100.65 MHz but gets 100.5 MHz, so the view ends at the band edge.
    return std::min(std::max(capture.frequency - span / 2.0, low), high - span);
}

bool canZoomIn(double zoom) {
    return zoom < kZoomLevels.back();
}

bool canZoomOut(double zoom) {
    return zoom > kZoomLevels.front();
}

double zoomedIn(double zoom) {
    for (double level : kZoomLevels) {
        if (level > zoom) {
            return level;
        }
    }
    return zoom;
}

double zoomedOut(double zoom) {
    for (auto it = kZoomLevels.rbegin(); it != kZoomLevels.rend(); ++it) {
        if (*it < zoom) {
            return *it;
        }
    }
    return zoom;
}

std::span<const float> viewSlice(const Capture& capture, std::span<const float> spectrum) {
    const std::size_t n = spectrum.size();
    // The negated comparisons also send a NaN zoom or rate down this path.
    if (!(capture.zoom > 1.0) || n <= 16 || !(capture.sampleRate > 0.0)) {
        return spectrum;
    }
    const double low = capture.centerFrequency - capture.sampleRate / 2.0;
    const double count = std::floor(static_cast<double>(n) / capture.zoom);
    const std::size_t width = count >= 3.0 ? static_cast<std::size_t>(count) : 2;
    const double first =
        std::round((viewStart(capture) - low) / capture.sampleRate * static_cast<double>(n));
    // NaN (a non-finite centre) lands on the first bin rather than reaching an index.
    const double highest = static_cast<double>(n - width);
    const double clamped = std::isnan(first) ? 0.0 : std::clamp(first, 0.0, highest);
    return spectrum.subspan(static_cast<std::size_t>(clamped), width);
}

}  // namespace spectrum_view

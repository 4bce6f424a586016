// SPDX-License-Identifier: MIT
#include "core/signal/filter_design.h"

#include <cmath>
#include <numbers>
#include <stdexcept>

namespace FilterDesign {

// Builds a symmetric low-pass by sampling a sinc around the middle of the filter, tapering it with
// a window and rescaling the result.
std::vector<float> lowpass(int taps, double cutoffHz, double sampleRateHz) {
    if (taps < 3) {
        throw std::invalid_argument("FilterDesign::lowpass needs at least 3 taps");
    }
    const double fc = cutoffHz / sampleRateHz;
    const double half = (taps - 1) / 2.0;
    const double last = taps - 1;
    std::vector<float> h(static_cast<size_t>(taps));
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
        const double m = i - half;
        // The middle tap of an odd count has m = 0, where the quotient would be 0/0, so its limit
        // is used. Four taps give m = ±0.5 and ±1.5 and never meet this case.
        const double sinc =
            m == 0.0 ? 2.0 * fc
                     : std::sin(2.0 * std::numbers::pi * fc * m) / (std::numbers::pi * m);
        const double window = 0.42 - 0.5 * std::cos(2.0 * std::numbers::pi * i / last)
                              + 0.08 * std::cos(4.0 * std::numbers::pi * i / last);
        h[static_cast<size_t>(i)] = static_cast<float>(sinc * window);
        // Sums the rounded floats, so the scale fits the taps actually stored.
        sum += h[static_cast<size_t>(i)];
    }
    const auto scale = static_cast<float>(1.0 / sum);
    for (float& tap : h) {
        tap *= scale;
    }
    return h;
}

}  // namespace FilterDesign

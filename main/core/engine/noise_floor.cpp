// SPDX-License-Identifier: MIT
#include "core/engine/noise_floor.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace noise_floor {

std::optional<float> frameMedian(std::span<const float> spectrum,
                                 std::optional<double> passbandFraction) {
    // Example: 4,096 bins and a fraction of 0.5 give h = 1,024, so bins 1,024 to 3,071 are kept
    // and every 8th is taken, 256 samples in all.
    const std::size_t n = spectrum.size();
    if (n < 256) {
        return std::nullopt;
    }
    std::size_t lo = 0;
    std::size_t hi = n;
    if (passbandFraction) {
        // NaN or a negative fraction keeps no bin; one of 1 or more keeps them all.
        const double half = std::floor(static_cast<double>(n) * *passbandFraction * 0.5);
        const double kept = std::isnan(half) ? 0.0 : std::clamp(half, 0.0, static_cast<double>(n));
        const auto h = static_cast<std::size_t>(kept);
        lo = n / 2 > h ? n / 2 - h : 0;
        hi = std::min(n / 2 + h, n);
    }
    // Under 256 bins the division would give 0 and the loop below would never advance. The stride
    // keeps the count at 511 or less, within the reserve.
    const std::size_t stride = hi - lo < 256 ? 1 : (hi - lo) / 256;
    std::vector<float> samples;
    samples.reserve(512);
    for (std::size_t k = lo; k < hi; k += stride) {
        // NaN has no place in an ordering, which nth_element needs.
        if (!std::isnan(spectrum[k])) {
            samples.push_back(spectrum[k]);
        }
    }
    if (samples.empty()) {
        return std::nullopt;
    }
    auto middle = samples.begin() + static_cast<std::ptrdiff_t>(samples.size() / 2);
    std::nth_element(samples.begin(), middle, samples.end());
    return *middle;
}

Estimate next(const Estimate& estimate, float medianDb, double gainDb) {
    // The gain is not recorded either, so a gain change in such a frame is noticed at the next
    // finite median.
    if (!std::isfinite(medianDb)) {
        return estimate;
    }
    Estimate out = estimate;
    const bool gainChanged = !estimate.gainDb || *estimate.gainDb != gainDb;
    out.gainDb = gainDb;
    if (gainChanged) {
        out.settleFrames = kSettleFrames;
    }
    // Written as a negated "<=" so that a NaN floor also counts as a jump and is replaced by the
    // median.
    const bool follow =
        out.settleFrames > 0 || !(std::fabs(medianDb - estimate.floorDb) <= kJumpDb);
    if (follow) {
        out.floorDb = medianDb;
    } else {
        out.floorDb = estimate.floorDb + (medianDb - estimate.floorDb) * kSmoothing;
    }
    if (out.settleFrames > 0) {
        --out.settleFrames;
    }
    return out;
}

}  // namespace noise_floor

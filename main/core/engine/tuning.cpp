// SPDX-License-Identifier: MIT
#include "core/engine/tuning.h"

#include <algorithm>
#include <cmath>

#include "core/common/whole_number.h"

namespace tuning {

// Decides where the tuner centre sits for a channel, with plain functions that keep no state. A
// narrow plan, when there is one, replaces the rate-based distances both in the test of the
// current centre and in the choice of a new one, so both must be given the same plan.
std::uint64_t driverHz(double hz) {
    return saturatedWholeNumber<std::uint64_t>(hz);
}

std::int32_t driverGainDb(double db) {
    return saturatedWholeNumber<std::int32_t>(std::round(std::clamp(db, -1000.0, 1000.0)));
}

std::optional<NarrowPlan> narrowPlan(bool narrowFilter, bool replaying, double bandwidthHz,
                                     double rateSps, std::span<const double> filtersHz) {
    if (!narrowFilter || replaying) {
        return std::nullopt;
    }
    const double half = bandwidthHz / 2.0;
    // A 12.5 kHz channel gets the 40 kHz minimum and needs a 122.5 kHz filter; a 200 kHz channel
    // gets 125 kHz and needs 480 kHz.
    const double offset = std::max(half + 25'000.0, 40'000.0);
    // Both sidebands of the channel plus a 15 kHz guard on each side of the offset.
    const double need = 2.0 * (half + offset + 15'000.0);
    for (double filter : filtersHz) {
        if (filter >= need) {
            if (filter < rateSps) {
                return NarrowPlan{offset, filter};
            }
            return std::nullopt;
        }
    }
    return std::nullopt;
}

bool centerHolds(double frequencyHz, double centerHz, double bandwidthHz, double rateSps,
                 const std::optional<NarrowPlan>& plan) {
    const double distance = std::fabs(frequencyHz - centerHz);
    // Written negated so that a NaN centre does not hold and a new one is placed.
    if (!(distance >= 30'000.0)) {
        return false;
    }
    if (plan) {
        return distance <= plan->filterHz / 2.0 - bandwidthHz / 2.0 - 10'000.0;
    }
    return distance <= 0.42 * rateSps - bandwidthHz / 2.0;
}

double newCenter(double frequencyHz, double rateSps, const std::optional<NarrowPlan>& plan,
                 const Coverage& covers) {
    double below;
    double above;
    if (plan) {
        below = frequencyHz - plan->offsetHz;
        above = frequencyHz + plan->offsetHz;
    } else {
        below = std::round(frequencyHz - rateSps / 4.0);
        above = std::round(frequencyHz + rateSps / 4.0);
    }
    // Raised before the coverage test, so the value tested is the one returned. When neither side
    // is covered, the lower one is still returned.
    below = std::max(below, kLowestCenterHz);
    if (!covers(below) && covers(above)) {
        return above;
    }
    return below;
}

}  // namespace tuning

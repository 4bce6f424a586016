// SPDX-License-Identifier: MIT
#include "core/scanner/carrier_fix.h"

#include <algorithm>
#include <cmath>

namespace {

double power(float db) {
    return std::pow(10.0, static_cast<double>(db) / 10.0);
}

}  // namespace

std::optional<CarrierFix> measureCarrier(const float* db, const float* floor,
                                         const float* firstFrame, const float* lastFrame,
                                         const ChannelBins& bins) {
    if (bins.hi < bins.lo) {
        return std::nullopt;
    }
    // Above the floor only: the noise in the channel's bins would pull the centre to the
    // channel's middle and lift the level of a weak carrier.
    double above = 0, moment = 0, noise = 0, first = 0, last = 0;
    for (int i = bins.lo; i <= bins.hi; ++i) {
        const double f = power(floor[i]);
        const double p = std::max(0.0, power(db[i]) - f);
        above += p;
        moment += p * (i - bins.channelBin);
        noise += f;
        if (firstFrame && lastFrame) {
            first += std::max(0.0, power(firstFrame[i]) - f);
            last += std::max(0.0, power(lastFrame[i]) - f);
        }
    }
    if (!(above > 0) || !(noise > 0) || !std::isfinite(moment)) {
        return std::nullopt;
    }
    CarrierFix fix;
    fix.offsetHz = moment / above * bins.binHz;
    fix.levelDb = static_cast<float>(10.0 * std::log10(above / noise));
    if (firstFrame && lastFrame) {
        fix.wholeHop = fix.levelDb >= kWholeHopMinDb && first >= kWholeHopShare * above
                       && last >= kWholeHopShare * above;
    }
    return fix;
}

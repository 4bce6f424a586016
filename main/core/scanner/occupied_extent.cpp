// SPDX-License-Identifier: MIT
#include "core/scanner/occupied_extent.h"

#include <algorithm>

BinExtent occupiedExtent(const float* db, const float* floor, const msid_signal_t& d,
                         const OccupiedRule& rule) {
    BinExtent e{d.lo_bin, d.hi_bin};
    const int first = std::max(rule.lo, d.peak_bin - rule.reachBins);
    const int last = std::min(rule.hi - 1, d.peak_bin + rule.reachBins);
    const auto occupied = [&](int k) { return db[k] - floor[k] >= rule.thresholdDb; };
    for (int k = e.lo - 1, gap = 0; k >= first && gap <= rule.bridgeBins; --k) {
        if (occupied(k)) {
            e.lo = k;
            gap = 0;
        } else {
            ++gap;
        }
    }
    for (int k = e.hi + 1, gap = 0; k <= last && gap <= rule.bridgeBins; ++k) {
        if (occupied(k)) {
            e.hi = k;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return e;
}

// SPDX-License-Identifier: MIT
#include "core/scanner/occupied_extent.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Widens a detection's bin range by walking outward from each edge while bins pass a test.
// occupiedExtent tests the height above the noise floor alone; modulatedExtent also demands more
// than hannLeakageDb predicts for a bare carrier. An edge moves only onto a passing bin, so
// bridged bins count only when a passing one follows, and the result is never narrower than the
// detector's range.
BinExtent occupiedExtent(const float* db, const float* floor, const msid_signal_t& d,
                         const OccupiedRule& rule) {
    BinExtent e{d.lo_bin, d.hi_bin};
    const int first = std::max(rule.lo, d.peak_bin - rule.reachBins);
    const int last = std::min(rule.hi - 1, d.peak_bin + rule.reachBins);
    const auto occupied = [&](int k) { return db[k] - floor[k] >= rule.thresholdDb; };
    // With bridgeBins at 2, two failing bins in a row let the walk go on; a third makes gap 3 and
    // ends it.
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

namespace {

// The Hann window's transform at x bins from its centre, relative to its centre value.
double hannResponse(double x) {
    if (std::fabs(x) < 1e-9) {
        return 1.0;
    }
    // At one bin from the centre both sinc and the divisor reach zero; 0.5 is the limit there.
    if (std::fabs(std::fabs(x) - 1.0) < 1e-9) {
        return 0.5;
    }
    const double sinc = std::sin(std::numbers::pi * x) / (std::numbers::pi * x);
    return sinc / (1.0 - x * x);
}

}  // namespace

float hannLeakageDb(int bins) {
    const int d = std::abs(bins);
    if (d == 0) {
        return 0.0f;
    }
    // The carrier is taken half a bin from the peak, towards the bin asked about, which leaves d -
    // 0.5 to that bin. For d = 2 the ratio is 0.170 / 0.849 = 0.2, or -14 dB. The response changes
    // sign further out, hence the fabs.
    return static_cast<float>(20.0
                              * std::log10(std::fabs(hannResponse(d - 0.5)) / hannResponse(0.5)));
}

BinExtent modulatedExtent(const float* db, const float* floor, const msid_signal_t& d,
                          const ModulationRule& rule) {
    BinExtent e{d.lo_bin, d.hi_bin};
    const int first = std::max(rule.lo, d.peak_bin - rule.reachBins);
    const int last = std::min(rule.hi - 1, d.peak_bin + rule.reachBins);
    const auto modulated = [&](int k) {
        // Guarded bins fail like weak ones and use up the bridge: guardBins of 2 blocks three
        // bins, more than a bridge of 2 can cross.
        return std::abs(k - rule.centreBin) >= rule.guardBins
               && db[k] - floor[k] >= rule.thresholdDb
               && db[k] - d.peak_db >= hannLeakageDb(k - d.peak_bin) + rule.marginDb;
    };
    for (int k = e.lo - 1, gap = 0; k >= first && gap <= rule.bridgeBins; --k) {
        if (modulated(k)) {
            e.lo = k;
            gap = 0;
        } else {
            ++gap;
        }
    }
    for (int k = e.hi + 1, gap = 0; k <= last && gap <= rule.bridgeBins; ++k) {
        if (modulated(k)) {
            e.hi = k;
            gap = 0;
        } else {
            ++gap;
        }
    }
    return e;
}

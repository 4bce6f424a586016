// SPDX-License-Identifier: MIT
#pragma once

// How much of the spectrum a broadcast occupies around one detection. The detector sizes a signal
// by the bins within 10 dB of its peak, which suits carriers and voice channels; a wide FM
// station's short-time spectrum is a hump or a row of spikes (carrier and pilot sidebands in a
// programme pause) whose top is much narrower than the band it fills. No Qt.

#include "msid.h"

struct BinExtent {
    int lo = 0;  // first bin
    int hi = 0;  // last bin (inclusive)
};

struct OccupiedRule {
    int lo = 0;              // first bin that may be taken
    int hi = 0;              // bins from here on are not taken
    float thresholdDb = 12;  // height above the floor that marks a bin as occupied
    int bridgeBins = 0;      // runs of lower bins up to this long are bridged
    int reachBins = 0;       // bins further than this from the peak are never taken
};

// The detection's extent, widened on each side over the bins that stand thresholdDb or more above
// the floor, bridging gaps of up to bridgeBins, within reachBins of the peak and inside lo..hi-1.
BinExtent occupiedExtent(const float* db, const float* floor, const msid_signal_t& detection,
                         const OccupiedRule& rule);

// How much of the spectrum a narrow transmission occupies: an AM voice's carrier stands 10 dB and
// more above its sidebands in a hop's averaged spectrum, so the detector sizes it by the carrier
// alone (two or three bins, as narrow as a bare carrier). Its extent is widened on each side
// over the bins that stand thresholdDb or more above the floor and marginDb or more above what a
// bare carrier at the peak would leak there through the spectrum's Hann window, bridging up to
// bridgeBins that do not (next to the carrier its own leakage hides the sidebands). Within
// reachBins of the peak, inside lo..hi-1; bins within guardBins of centreBin (the receiver's DC
// spike) never count. A bare carrier keeps its extent.
struct ModulationRule {
    int lo = 0;
    int hi = 0;
    float thresholdDb = 12;
    float marginDb = 10;
    int bridgeBins = 2;
    int reachBins = 0;
    int centreBin = 0;
    int guardBins = 0;
};
BinExtent modulatedExtent(const float* db, const float* floor, const msid_signal_t& detection,
                          const ModulationRule& rule);

// Level, relative to the peak bin, that a bare carrier leaks into the bin `bins` away from the
// peak through a Hann window, at worst (the carrier half way between two bins): 0 dB next to
// the peak, -14 dB two bins away, -31 dB three, -40 dB four, about -61 dB eight.
float hannLeakageDb(int bins);

// Sizes the detections for which inBand is true (in detection order, increasing frequency) by
// their occupied extent and keeps one per station: a detection whose peak lies inside the extent
// of the last one kept in the band is a part of the same station (a flank of its hump, the pilot
// sidebands in a pause), and the stronger peak of the two stays. Other detections pass unchanged.
// Compacts the array in place and returns the new count.
template <typename InBand>
int sizeBroadcasts(msid_signal_t* detections, int count, const float* db, const float* floor,
                   double binHz, const OccupiedRule& rule, InBand inBand) {
    int kept = 0;
    int lastInBand = -1;  // index among the kept ones
    for (int k = 0; k < count; ++k) {
        msid_signal_t d = detections[k];
        if (!inBand(d)) {
            detections[kept++] = d;
            continue;
        }
        const BinExtent e = occupiedExtent(db, floor, d, rule);
        d.lo_bin = e.lo;
        d.hi_bin = e.hi;
        d.bandwidth_hz = (e.hi - e.lo + 1) * binHz;
        if (lastInBand >= 0) {
            msid_signal_t& last = detections[lastInBand];
            const bool sameStation = (d.peak_bin >= last.lo_bin && d.peak_bin <= last.hi_bin)
                                     || (last.peak_bin >= d.lo_bin && last.peak_bin <= d.hi_bin);
            if (sameStation) {
                if (d.peak_db > last.peak_db) {
                    last = d;
                }
                continue;
            }
        }
        lastInBand = kept;
        detections[kept++] = d;
    }
    return kept;
}

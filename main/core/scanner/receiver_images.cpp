// SPDX-License-Identifier: MIT
#include "core/scanner/receiver_images.h"

#include <algorithm>
#include <cstdlib>

int dropMirrorImages(msid_signal_t* detections, int count, const float* db, int n, int guardBins,
                     float marginDb) {
    int kept = 0;
    for (int k = 0; k < count; ++k) {
        const msid_signal_t& d = detections[k];
        bool image = false;
        if (std::abs(d.peak_bin - n / 2) >= guardBins) {
            // Bin i shows the offset (i - n/2) x bin width; its mirror is bin n - i.
            const int lo = std::max(0, n - d.hi_bin - 1);
            const int hi = std::min(n - 1, n - d.lo_bin + 1);
            float mirror = -1e30f;
            for (int i = lo; i <= hi; ++i) {
                mirror = std::max(mirror, db[i]);
            }
            image = lo <= hi && mirror - d.peak_db >= marginDb;
        }
        if (!image) {
            detections[kept++] = d;
        }
    }
    return kept;
}

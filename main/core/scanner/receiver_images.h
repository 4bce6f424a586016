// SPDX-License-Identifier: MIT
#pragma once

// The receiver's mirror images in a hop's spectrum. A zero-IF receiver whose I and Q branches
// differ a little (or whose running correction of that difference is still a little off) shows
// every signal once more at the mirror frequency, the tuned centre minus its offset, far weaker:
// its blind correction leaves the images of strong broadcasts about 50 dB down. Such an image is
// no transmitter. No Qt.

#include "msid.h"

// Drops, in place and keeping the order, every detection whose mirror bins (n - bin, over its
// extent and one bin either side) hold a level marginDb or more above its peak; returns the new
// count. A detection within guardBins of the centre bin n / 2, which mirrors onto itself, stays.
int dropMirrorImages(msid_signal_t* detections, int count, const float* db, int n, int guardBins,
                     float marginDb);

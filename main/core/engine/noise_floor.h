// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <span>

// The noise floor the engine publishes with every spectrum frame, in dB per spectrum bin: the
// median of a subsample of the frame's bins, smoothed from frame to frame. The smoothing keeps
// the floor (and the squelch threshold built on it) steady, but the channel power follows a gain
// step of the receiver at once; a floor left behind by 6 to 20 dB would make an empty channel read
// as a signal for seconds. So the floor follows the median at once when the receiver's gain
// changes, and whenever the median lies more than kJumpDb from it.
namespace noise_floor {

// Weight of a new frame's median in the smoothed floor, once the floor has caught up.
inline constexpr float kSmoothing = 0.05f;

// A median this far from the floor (dB) moves the floor at once. With an unchanged gain the
// median of a band moves by a few tenths of a dB from frame to frame, and a keyed narrow channel
// hardly moves it at all; a gain step moves it by the step, spread over several frames by the
// spectrum's averaging. Measured on the demo band at 118.1 MHz with automatic gain (6 dB steps):
// at 3 dB the floor lagged far enough behind that frames read up to 6.4 dB; at 2 dB the worst
// frame read what a floor equal to each frame's median gives (4.1 dB).
inline constexpr float kJumpDb = 2.0f;

// Frames after a gain change in which the floor follows the median at once. The spectrum is
// averaged from frame to frame (0.6 by default), so a gain step reaches the median over several
// frames; after eight, less than 2 % of it is left.
inline constexpr int kSettleFrames = 8;

struct Estimate {
    float floorDb = -75.0f;
    // The receiver's gain at the last frame; none before the first.
    std::optional<double> gainDb;
    // Frames left in which the floor follows the median at once.
    int settleFrames = 0;

    bool operator==(const Estimate&) const = default;
};

// The median of the bins the floor is measured on: every step-th bin (at most 511 of them,
// 256 of a whole spectrum) of the whole spectrum, or, when the tuner's IF filter is narrower than
// the capture, of the middle `passbandFraction` of it (the filter's flat part as a fraction of the
// capture band), where the noise is not shaped by the filter's skirts. NaN bins are left out.
// None for fewer than 256 bins, or when no bin is left.
std::optional<float> frameMedian(std::span<const float> spectrum,
                                 std::optional<double> passbandFraction = std::nullopt);

// The estimate after one frame whose median is `medianDb`, taken at receiver gain `gainDb`.
// A median that is not finite changes nothing.
Estimate next(const Estimate& estimate, float medianDb, double gainDb);

}  // namespace noise_floor

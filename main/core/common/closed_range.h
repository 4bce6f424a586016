// SPDX-License-Identifier: MIT
#pragma once

// A closed interval of 64-bit floats: both ends belong to it. Used for frequency ranges in hertz
// (band plan ranges, bandwidth limits).
struct ClosedRange {
    double lower = 0.0;
    double upper = 0.0;

    constexpr bool contains(double value) const { return lower <= value && value <= upper; }
    // Pins value into [lower, upper]; a NaN comes back as lower so callers never carry it on.
    constexpr double clamp(double value) const {
        if (!(value >= lower)) {
            return lower;
        }
        return value > upper ? upper : value;
    }
    friend constexpr bool operator==(const ClosedRange&, const ClosedRange&) = default;
};

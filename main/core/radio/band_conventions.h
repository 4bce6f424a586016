// SPDX-License-Identifier: MIT
#pragma once

#include "core/radio/demod_mode.h"

// The receiver's reference crystal: the tuner's and the bridge's clocks are derived from it, and
// its harmonics show in the spectrum as steady carriers of the receiver's own (the spur markers;
// the scanner takes a narrow carrier next to one for interference). The clock correction scales
// it by (1 + ppm x 1e-6).
inline constexpr double kReferenceClockHz = 24'000'000.0;

// Sidebands follow the amateur convention: lower below 10 MHz, upper from 10 MHz up.
inline constexpr double kSidebandSplitHz = 10'000'000.0;

// The sideband the convention gives a frequency in Hz (upper for NaN).
constexpr DemodMode conventionalSideband(double hz) {
    return hz < kSidebandSplitHz ? DemodMode::lsb : DemodMode::usb;
}

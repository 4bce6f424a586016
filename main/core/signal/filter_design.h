// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

// Filter designs shared by the application's own resamplers.
namespace FilterDesign {

// Blackman-windowed sinc low-pass with unit gain at 0 Hz: the same design as the receiver
// library's decimators. taps must be at least 3 (std::invalid_argument otherwise); cutoffHz and
// sampleRateHz in Hz.
std::vector<float> lowpass(int taps, double cutoffHz, double sampleRateHz);

}  // namespace FilterDesign

// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

// The scan's numbers: the sample rate (also the width of one hop), the spectrum size and the
// settle time after a retune, plus which frequencies the tuner can reach.
struct ScanConfig {
    static constexpr double kDefaultRate = 7'200'000;
    static constexpr int kDefaultFft = 8192;

    double sampleRate = kDefaultRate;
    int fftSize = kDefaultFft;
    std::uint32_t settleUS = 0;  // 0: the driver's automatic settle time
    // Whether the tuner reaches a frequency (whole hertz); the driver's answer by default.
    std::function<bool(std::uint64_t)> canTune;

    // SONDRELIX_SCAN_RATE (1.3 to 12.096 MS/s), SONDRELIX_SCAN_FFT (a power of two from 64 to
    // 65,536) and SONDRELIX_SCAN_SETTLE_US (0 to 1,000,000); a value that is not a number, out of
    // range or not accepted falls back to the default with a note on standard error. canTune
    // asks the driver (so this one is defined with the scanner's driver link).
    static ScanConfig fromEnvironment();
    // The scan rate, read from the environment once per process.
    static double processSampleRate();
    // The rate or FFT size an environment text gives, or the default (with a note) when the text
    // is not acceptable; a null text means unset.
    static double rateFromText(const char* text);
    static int fftFromText(const char* text);
    static std::uint32_t settleFromText(const char* text);
};

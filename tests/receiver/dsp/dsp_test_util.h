// SPDX-License-Identifier: MIT
// Small measuring helpers shared by the kernel tests.
#ifndef SONDRELIX_TESTS_DSP_TEST_UTIL_H
#define SONDRELIX_TESTS_DSP_TEST_UTIL_H

#include <cmath>
#include <complex>
#include <cstddef>
#include <numbers>
#include <vector>

namespace dsptest {

// Peak amplitude of the component at `hz` in x[first .. first + count) sampled at `rate`
// (a single-bin DFT; choose count as a whole number of cycles).
inline double toneAmplitude(const std::vector<float>& x, double hz, double rate, size_t first,
                            size_t count) {
    std::complex<double> acc{};
    for (size_t n = 0; n < count; ++n) {
        const double ph = -2.0 * std::numbers::pi * hz * static_cast<double>(n) / rate;
        acc += static_cast<double>(x[first + n]) * std::polar(1.0, ph);
    }
    return 2.0 * std::abs(acc) / static_cast<double>(count);
}

inline double rms(const std::vector<float>& x, size_t first, size_t count) {
    double s = 0.0;
    for (size_t n = 0; n < count; ++n) {
        s += static_cast<double>(x[first + n]) * x[first + n];
    }
    return std::sqrt(s / static_cast<double>(count));
}

inline double db(double ratio) {
    return 20.0 * std::log10(ratio);
}

}  // namespace dsptest

#endif  // SONDRELIX_TESTS_DSP_TEST_UTIL_H

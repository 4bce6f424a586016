// SPDX-License-Identifier: MIT
#include "digital_carrier.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <utility>

namespace sondrelix::signals {

// Builds a repeating block of band-limited noise by filling a spectrum with unit lines at seeded
// random phases and transforming it to time, so the loop closes on itself by construction. The
// transform first swaps samples into bit-reversed order, then joins neighbouring blocks of
// doubling length in place; both steps rely on a power-of-two length.
void fftInPlace(std::vector<std::complex<double>>& x, bool inverse) {
    const size_t n = x.size();
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) {
            j ^= bit;
        }
        j ^= bit;
        if (i < j) {
            std::swap(x[i], x[j]);
        }
    }
    for (size_t len = 2; len <= n; len <<= 1) {
        const double angle = (inverse ? 2.0 : -2.0) * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> w(std::cos(angle), std::sin(angle));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> t(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> a = x[i + k];
                const std::complex<double> b = x[i + k + len / 2] * t;
                x[i + k] = a + b;
                x[i + k + len / 2] = a - b;
                t *= w;
            }
        }
    }
}

std::vector<std::complex<float>> digitalCarrierLoop(double rateHz, double widthHz, size_t pairs,
                                                    uint64_t seed) {
    size_t n = 64;
    while (n < pairs) {
        n <<= 1;
    }
    std::vector<std::complex<double>> spectrum(n);
    const double binHz = rateHz / static_cast<double>(n);
    // At 1,000,000 Hz, a width of 200,000 Hz and 1,000 pairs, n becomes 1,024, a bin is 976.5625
    // Hz and half is 102, which gives 205 lines. The cap at n / 2 - 1 keeps bin n / 2 empty, so
    // the two sides never meet there.
    const auto half = static_cast<long>(std::floor(0.5 * widthHz / binHz));
    const long top = std::min(half, static_cast<long>(n / 2 - 1));
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> turn(0.0, 2.0 * std::numbers::pi);
    for (long k = -top; k <= top; ++k) {
        // Negative frequencies sit at the top of the array: k = -1 goes to bin n - 1.
        const auto bin = static_cast<size_t>(k < 0 ? k + static_cast<long>(n) : k);
        spectrum[bin] = std::polar(1.0, turn(rng));
    }
    fftInPlace(spectrum, true);
    // 2 top + 1 unit lines make a mean power of (2 top + 1) after the unscaled inverse.
    const double scale = 1.0 / std::sqrt(static_cast<double>(2 * top + 1));
    std::vector<std::complex<float>> loop(n);
    for (size_t i = 0; i < n; ++i) {
        loop[i] = std::complex<float>(spectrum[i] * scale);
    }
    return loop;
}

}  // namespace sondrelix::signals

// SPDX-License-Identifier: MIT
// A wideband data carrier as a spectrum display shows one: a flat block of noise-like signal
// with steep edges (many closely spaced subcarriers with random phases), made as one loop that
// repeats without a seam.
#ifndef SONDRELIX_TESTING_DIGITAL_CARRIER_H
#define SONDRELIX_TESTING_DIGITAL_CARRIER_H

#include <complex>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sondrelix::signals {

// `pairs` samples (a power of two, at least 64) at `rateHz` whose spectrum is flat from
// -widthHz/2 to +widthHz/2 and empty elsewhere; mean power 1. Because the loop is periodic its
// lines are rateHz / pairs apart, far finer than any spectrum display resolves.
std::vector<std::complex<float>> digitalCarrierLoop(double rateHz, double widthHz, size_t pairs,
                                                    uint64_t seed);

// In-place radix-2 FFT of a power-of-two length; `inverse` uses e^{+j} and does not scale.
void fftInPlace(std::vector<std::complex<double>>& x, bool inverse);

}  // namespace sondrelix::signals

#endif  // SONDRELIX_TESTING_DIGITAL_CARRIER_H

// SPDX-License-Identifier: MIT
#include "core/signal/biquad.h"

#include <cmath>
#include <numbers>

// Designs second-order filter sections and runs them over sample blocks. Each design function
// works out six coefficients in double and hands them to this constructor, which divides by a0 and
// keeps five floats. The two state values start at zero and are carried by process from block to
// block, so each audio stream needs its own section.
Biquad::Biquad(double b0_, double b1_, double b2_, double a0_, double a1_, double a2_)
    : b0(static_cast<float>(b0_ / a0_)),
      b1(static_cast<float>(b1_ / a0_)),
      b2(static_cast<float>(b2_ / a0_)),
      a1(static_cast<float>(a1_ / a0_)),
      a2(static_cast<float>(a2_ / a0_)) {}

Biquad Biquad::highpass(double fc, double rate, double q) {
    const double w0 = 2.0 * std::numbers::pi * fc / rate;
    const double c = std::cos(w0);
    const double alpha = std::sin(w0) / (2.0 * q);
    // The first three values sum to zero, so a constant input fades to silence.
    return {(1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha};
}

Biquad Biquad::lowShelf(double fc, double dB, double rate) {
    const double w0 = 2.0 * std::numbers::pi * fc / rate;
    const double c = std::cos(w0);
    // Divided by 40, not 20, because the shelf's full gain is a squared: +12 dB gives a = 1.995
    // and a gain of 3.98 at 0 Hz. At 0 dB both halves of the filter match and the signal passes,
    // though isIdentity is generally false.
    const double a = std::pow(10.0, dB / 40.0);
    const double alpha = std::sin(w0) / 2.0 * std::sqrt(2.0);
    const double k = 2.0 * std::sqrt(a) * alpha;
    return {a * ((a + 1.0) - (a - 1.0) * c + k), 2.0 * a * ((a - 1.0) - (a + 1.0) * c),
            a * ((a + 1.0) - (a - 1.0) * c - k), (a + 1.0) + (a - 1.0) * c + k,
            -2.0 * ((a - 1.0) + (a + 1.0) * c),  (a + 1.0) + (a - 1.0) * c - k};
}

Biquad Biquad::highShelf(double fc, double dB, double rate) {
    const double w0 = 2.0 * std::numbers::pi * fc / rate;
    const double c = std::cos(w0);
    const double a = std::pow(10.0, dB / 40.0);
    const double alpha = std::sin(w0) / 2.0 * std::sqrt(2.0);
    const double k = 2.0 * std::sqrt(a) * alpha;
    // Mirrors lowShelf with the sign of c turned: gain 1 at 0 Hz, a squared at half the rate.
    return {a * ((a + 1.0) + (a - 1.0) * c + k), -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
            a * ((a + 1.0) + (a - 1.0) * c - k), (a + 1.0) - (a - 1.0) * c + k,
            2.0 * ((a - 1.0) - (a + 1.0) * c),   (a + 1.0) - (a - 1.0) * c - k};
}

Biquad Biquad::peak(double fc, double q, double dB, double rate) {
    const double w0 = 2.0 * std::numbers::pi * fc / rate;
    const double c = std::cos(w0);
    const double a = std::pow(10.0, dB / 40.0);
    const double alpha = std::sin(w0) / (2.0 * q);
    return {1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a};
}

void Biquad::process(std::span<float> samples) {
    float s1 = z1;
    float s2 = z2;
    for (float& x : samples) {
        const float in = x;
        const float y = b0 * in + s1;
        // Must run before s2 is replaced, since it needs the value from the previous sample.
        s1 = s2 + (b1 * in - a1 * y);
        s2 = b2 * in - a2 * y;
        x = y;
    }
    z1 = s1;
    z2 = s2;
}

// SPDX-License-Identifier: MIT
#pragma once

#include <span>

// One second-order section, transposed direct form II, coefficients normalised by a0. Designs
// follow the audio-EQ cookbook formulas, computed in double and stored as float.
struct Biquad {
    float b0 = 1.0f;
    float b1 = 0.0f;
    float b2 = 0.0f;
    float a1 = 0.0f;
    float a2 = 0.0f;
    float z1 = 0.0f;
    float z2 = 0.0f;

    Biquad() = default;
    Biquad(double b0, double b1, double b2, double a0, double a1, double a2);

    static Biquad identity() { return {}; }
    static Biquad highpass(double fc, double rate, double q = 0.7071);
    static Biquad lowShelf(double fc, double dB, double rate);   // shelf slope 1
    static Biquad highShelf(double fc, double dB, double rate);  // shelf slope 1
    static Biquad peak(double fc, double q, double dB, double rate);

    // True for a pass-through section (the state is not looked at).
    bool isIdentity() const {
        return b0 == 1.0f && b1 == 0.0f && b2 == 0.0f && a1 == 0.0f && a2 == 0.0f;
    }

    // Filters in place; the state carries over to the next call.
    void process(std::span<float> samples);
};

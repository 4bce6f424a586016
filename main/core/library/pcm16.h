// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>

// The file writers' sample conversion: a float in -1...1 becomes x * 32767 taken to the nearest
// integer (halves away from zero), clamped to -32768...32767. Samples that are not finite (a
// NaN from a diverging filter) are written as silence: converting them would be undefined.
inline std::int16_t toPcm16(float x) {
    if (!std::isfinite(x)) {
        return 0;
    }
    const float scaled = x * 32767.0f;
    if (scaled >= 32767.0f) {
        return 32767;
    }
    if (scaled <= -32768.0f) {
        return -32768;
    }
    return static_cast<std::int16_t>(std::lround(scaled));
}

// Converts count floats into little-endian 16-bit samples at dst (the host is little-endian).
inline void toPcm16(const float* src, std::size_t count, std::int16_t* dst) {
    for (std::size_t i = 0; i < count; ++i) {
        dst[i] = toPcm16(src[i]);
    }
}

// SPDX-License-Identifier: MIT
// Builders for extended squitter messages used by the Mode S and tracker tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <string_view>

#include "core/signal/mode_s.h"

namespace modes_fixtures {

inline void setBits(ModeS::Bytes& m, int first, int count, uint32_t value) {
    for (int k = 0; k < count; ++k) {
        const int b = first + k;
        const uint32_t bit = (value >> (count - 1 - k)) & 1u;
        const auto mask = static_cast<uint8_t>(0x80u >> (b % 8));
        if (bit) {
            m[static_cast<size_t>(b / 8)] |= mask;
        } else {
            m[static_cast<size_t>(b / 8)] &= static_cast<uint8_t>(~mask);
        }
    }
}

// Writes the parity field so the syndrome becomes 0.
inline void sealParity(ModeS::Bytes& m) {
    setBits(m, 88, 24, 0);
    setBits(m, 88, 24, ModeS::syndrome(m));
}

// A DF17 message for `icao` with the 56-bit ME field left to the caller.
inline ModeS::Bytes squitter(uint32_t icao, int typeCode) {
    ModeS::Bytes m(14, 0);
    setBits(m, 0, 5, 17);
    setBits(m, 5, 3, 5);
    setBits(m, 8, 24, icao);
    setBits(m, 32, 5, static_cast<uint32_t>(typeCode));
    return m;
}

// Eight characters from the 6-bit identification alphabet ('#' stands for an unused code).
inline ModeS::Bytes identification(uint32_t icao, std::string_view eight, int category = 0) {
    auto m = squitter(icao, 4);
    setBits(m, 37, 3, static_cast<uint32_t>(category));
    for (int k = 0; k < 8; ++k) {
        const char c = k < static_cast<int>(eight.size()) ? eight[static_cast<size_t>(k)] : ' ';
        uint32_t code = 0;
        if (c >= 'A' && c <= 'Z') {
            code = static_cast<uint32_t>(c - 'A' + 1);
        } else if (c >= '0' && c <= '9') {
            code = static_cast<uint32_t>(c - '0' + 48);
        } else if (c == ' ') {
            code = 32;
        }
        setBits(m, 40 + 6 * k, 6, code);
    }
    sealParity(m);
    return m;
}

// CPR encoding of a position for an even (odd = false) or odd frame.
inline ModeS::CprFrame cprEncode(double lat, double lon, bool odd) {
    const int i = odd ? 1 : 0;
    const double dLat = 360.0 / (60 - i);
    auto mod = [](double a, double b) { return a - b * std::floor(a / b); };
    const double yz = std::floor(131072.0 * mod(lat, dLat) / dLat + 0.5);
    const double rlat = dLat * (yz / 131072.0 + std::floor(lat / dLat));
    const int zones = std::max(ModeS::nl(rlat) - i, 1);
    const double dLon = 360.0 / zones;
    const double xz = std::floor(131072.0 * mod(lon, dLon) / dLon + 0.5);
    return {static_cast<int>(mod(yz, 131072.0)), static_cast<int>(mod(xz, 131072.0))};
}

inline ModeS::Bytes airbornePosition(uint32_t icao, double lat, double lon, bool odd,
                                     int altitudeCode = 0xC38) {
    auto m = squitter(icao, 11);
    const auto frame = cprEncode(lat, lon, odd);
    setBits(m, 40, 12, static_cast<uint32_t>(altitudeCode));
    setBits(m, 53, 1, odd ? 1 : 0);
    setBits(m, 54, 17, static_cast<uint32_t>(frame.lat));
    setBits(m, 71, 17, static_cast<uint32_t>(frame.lon));
    sealParity(m);
    return m;
}

// Ground-speed velocity (subtype 1). east/north are the raw 10-bit values (0 = not available);
// rate is the raw 9-bit vertical-rate value (0 = not available).
inline ModeS::Bytes velocity(uint32_t icao, bool west, int east, bool south, int north, bool down,
                             int rate, int subtype = 1) {
    auto m = squitter(icao, 19);
    setBits(m, 37, 3, static_cast<uint32_t>(subtype));
    setBits(m, 45, 1, west ? 1 : 0);
    setBits(m, 46, 10, static_cast<uint32_t>(east));
    setBits(m, 56, 1, south ? 1 : 0);
    setBits(m, 57, 10, static_cast<uint32_t>(north));
    setBits(m, 68, 1, down ? 1 : 0);
    setBits(m, 69, 9, static_cast<uint32_t>(rate));
    sealParity(m);
    return m;
}

}  // namespace modes_fixtures

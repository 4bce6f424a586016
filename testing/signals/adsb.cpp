// SPDX-License-Identifier: MIT
#include "adsb.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "signals.h"

namespace sondrelix::signals {

namespace {

// Writes `count` bits of `value`, most significant first, at bit `first` of the 56-bit ME field.
class MeWriter {
public:
    // Only sets bits, so fields must not overlap and whatever is not written stays 0. first +
    // count must not exceed 56, and bits of value above count are ignored. For example put(0, 5,
    // 11) writes 01011 and makes the first byte 0x58.
    void put(int first, int count, uint32_t value) {
        for (int k = 0; k < count; ++k) {
            const int bit = first + k;
            if ((value >> (count - 1 - k)) & 1u) {
                m_me[static_cast<size_t>(bit / 8)] |= static_cast<uint8_t>(0x80u >> (bit % 8));
            }
        }
    }
    const std::array<uint8_t, 7>& me() const { return m_me; }

private:
    std::array<uint8_t, 7> m_me{};
};

// The six-bit character code of the identification alphabet; 32 (space) for anything else.
uint32_t charCode(char c) {
    if (c >= 'A' && c <= 'Z') {
        return static_cast<uint32_t>(c - 'A' + 1);
    }
    // Lower case takes the code of its capital.
    if (c >= 'a' && c <= 'z') {
        return static_cast<uint32_t>(c - 'a' + 1);
    }
    if (c >= '0' && c <= '9') {
        return static_cast<uint32_t>(c);  // codes 48..57 are the digits themselves
    }
    return 32;
}

// Speed component (knots) as a subtype-1 field: 0 means "not available", so 1 is 0 kt.
uint32_t speedField(double knots) {
    // The sign is dropped here because the caller sends it as a separate direction bit. -250.4 kt
    // gives 251.
    const double v = std::round(std::fabs(knots));
    return static_cast<uint32_t>(std::clamp(v, 0.0, 1021.0)) + 1;
}

}  // namespace

// The step number has 11 bits, and the Q bit splits it into seven above and four below. 30,000 ft
// is step 1240 (0x4D8), which becomes 0x9A0 | 0x10 | 0x8 = 0x9B8. A value that is not finite is
// sent as step 0, or -1,000 ft.
uint16_t modesAltitudeCode(double feet) {
    const double steps = std::round((feet + 1000.0) / 25.0);
    const auto n =
        static_cast<uint32_t>(std::clamp(std::isfinite(steps) ? steps : 0.0, 0.0, 2047.0));
    return static_cast<uint16_t>(((n >> 4) << 5) | 0x10u | (n & 0xFu));
}

Squitter adsbIdentity(uint32_t icao, const std::string& callsign, int category) {
    MeWriter w;
    w.put(0, 5, 4);
    w.put(5, 3, static_cast<uint32_t>(std::clamp(category, 0, 7)));
    for (size_t k = 0; k < 8; ++k) {
        // Eight codes of six bits from bit 8 fill the field exactly to bit 55; a short callsign is
        // padded with spaces.
        w.put(8 + 6 * static_cast<int>(k), 6, k < callsign.size() ? charCode(callsign[k]) : 32);
    }
    return modesSquitter(icao, w.me());
}

Squitter adsbPosition(uint32_t icao, double altitudeFt, double latDeg, double lonDeg, bool odd) {
    const CprFrame f = cprEncode(latDeg, lonDeg, odd);
    MeWriter w;
    w.put(0, 5, 11);
    w.put(8, 12, modesAltitudeCode(altitudeFt));
    // Must match the format given to cprEncode, since a receiver decodes the two 17-bit
    // coordinates differently for even and odd frames.
    w.put(21, 1, odd ? 1 : 0);
    w.put(22, 17, f.lat);
    w.put(39, 17, f.lon);
    return modesSquitter(icao, w.me());
}

Squitter adsbVelocity(uint32_t icao, double groundSpeedKt, double trackDeg,
                      double verticalRateFpm) {
    // Track runs clockwise from north, so sine gives the east part and cosine the north part: 400
    // kt on track 270 is 400 kt west, sent as sign 1 and field 401.
    const double rad = trackDeg * std::numbers::pi / 180.0;
    const double east = groundSpeedKt * std::sin(rad);
    const double north = groundSpeedKt * std::cos(rad);
    MeWriter w;
    w.put(0, 5, 19);
    w.put(5, 3, 1);
    w.put(13, 1, east < 0 ? 1 : 0);
    w.put(14, 10, speedField(east));
    w.put(24, 1, north < 0 ? 1 : 0);
    w.put(25, 10, speedField(north));
    const double rate = std::isfinite(verticalRateFpm) ? verticalRateFpm : 0.0;
    const double steps = std::clamp(std::round(std::fabs(rate) / 64.0), 0.0, 510.0);
    w.put(36, 1, rate < 0 ? 1 : 0);
    // As with the speeds, 0 is kept for "not available", and the limit of 510 steps makes the
    // largest field 511, which just fits nine bits. -1,500 ft/min rounds to 23 steps and is sent
    // as sign 1 and field 24.
    w.put(37, 9, static_cast<uint32_t>(steps) + 1);
    return modesSquitter(icao, w.me());
}

}  // namespace sondrelix::signals

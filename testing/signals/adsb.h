// SPDX-License-Identifier: MIT
// Extended squitters (downlink format 17) an airborne transponder sends: identification, airborne
// position with barometric altitude, and airborne velocity over ground. Each is 14 bytes with
// its parity in place, ready for addModesBurst or a scene.
#ifndef SONDRELIX_TESTING_ADSB_H
#define SONDRELIX_TESTING_ADSB_H

#include <array>
#include <cstdint>
#include <string>

#include "cpr.h"

namespace sondrelix::signals {

using Squitter = std::array<uint8_t, 14>;

// The 12-bit altitude field in 25-foot steps (the Q bit set): -1,000 to 50,175 ft, rounded to
// the nearest step and clamped to that range.
uint16_t modesAltitudeCode(double feet);

// Identification (type code 4): up to eight characters of A-Z, 0-9 and space; any other
// character is sent as a space, longer text is cut. Category 0..7.
Squitter adsbIdentity(uint32_t icao, const std::string& callsign, int category);

// Airborne position (type code 11) with the CPR frame of (lat, lon) in the even or odd format.
Squitter adsbPosition(uint32_t icao, double altitudeFt, double latDeg, double lonDeg, bool odd);

// Airborne velocity over ground (type code 19, subtype 1): east-west and north-south speeds from
// the ground speed (knots, up to 1,021 per component) and track (degrees from north), and the
// vertical rate in 64 ft/min steps (up to 32,640 ft/min either way).
Squitter adsbVelocity(uint32_t icao, double groundSpeedKt, double trackDeg, double verticalRateFpm);

}  // namespace sondrelix::signals

#endif  // SONDRELIX_TESTING_ADSB_H

// SPDX-License-Identifier: MIT
// Compact Position Reporting, the encoder side: a latitude and longitude in degrees become the
// two 17-bit numbers an airborne position squitter carries, in the even (zone size 6 degrees of
// latitude) or odd (360/59 degrees) format. Written from the position-encoding definition only,
// independently of the receiver's decoder, so tests can hold one against the other.
#ifndef SONDRELIX_TESTING_CPR_H
#define SONDRELIX_TESTING_CPR_H

#include <cstdint>

namespace sondrelix::signals {

inline constexpr int kCprBits = 17;
inline constexpr double kCprScale = 131072.0;  // 2^17

struct CprFrame {
    uint32_t lat = 0;  // 0 .. 2^17 - 1
    uint32_t lon = 0;  // 0 .. 2^17 - 1
};

// Number of longitude zones at a latitude (degrees): 59 at the equator down to 1 beyond 87
// degrees, from 15 latitude zones between the equator and a pole.
int cprZones(double latDeg);

// The airborne (17-bit) encoding of a position. Latitude -90..90, longitude any value (it is
// taken modulo 360). The longitude zones come from the latitude the receiver will rebuild from
// this frame, not from the exact latitude, as a receiver needs it.
CprFrame cprEncode(double latDeg, double lonDeg, bool odd);

}  // namespace sondrelix::signals

#endif  // SONDRELIX_TESTING_CPR_H

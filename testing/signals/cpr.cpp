// SPDX-License-Identifier: MIT
#include "cpr.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sondrelix::signals {

namespace {

// Remainder with the sign of the divisor: mod(-1, 6) is 5.
double floorMod(double a, double b) {
    return a - b * std::floor(a / b);
}

}  // namespace

int cprZones(double latDeg) {
    const double lat = std::fabs(latDeg);
    if (lat < 1e-9) {
        return 59;
    }
    if (lat >= 87.0) {
        return lat > 87.0 ? 1 : 2;
    }
    const double pi = std::numbers::pi;
    const double c = std::cos(pi / 180.0 * lat);
    const double x = 1.0 - (1.0 - std::cos(pi / 30.0)) / (c * c);
    return static_cast<int>(std::floor(2.0 * pi / std::acos(x)));
}

CprFrame cprEncode(double latDeg, double lonDeg, bool odd) {
    const int i = odd ? 1 : 0;
    const double dLat = 360.0 / (60 - i);
    const double yz = std::floor(kCprScale * floorMod(latDeg, dLat) / dLat + 0.5);
    // The latitude the receiver gets back from this frame picks the longitude zone size.
    const double rLat = dLat * (yz / kCprScale + std::floor(latDeg / dLat));
    const int zones = std::max(cprZones(rLat) - i, 1);
    const double dLon = 360.0 / zones;
    const double xz = std::floor(kCprScale * floorMod(lonDeg, dLon) / dLon + 0.5);
    CprFrame f;
    f.lat = static_cast<uint32_t>(floorMod(yz, kCprScale));
    f.lon = static_cast<uint32_t>(floorMod(xz, kCprScale));
    return f;
}

}  // namespace sondrelix::signals

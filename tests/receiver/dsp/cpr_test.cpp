// SPDX-License-Identifier: MIT
// The CPR encoder of the test signals against a global decoder written here from the
// position-reporting rules, and against frames a real transponder sent.
#include "cpr.h"

#include <cmath>
#include <numbers>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace sig = sondrelix::signals;

namespace {

constexpr double kPi = std::numbers::pi;

// Latitudes (degrees) at which the number of longitude zones drops from nl to nl - 1, for
// nl = 59 .. 2, from cos^2(lat) = (1 - cos(pi / 30)) / (1 - cos(2 pi / nl)).
std::vector<double> zoneEdges() {
    std::vector<double> edges;
    for (int nl = 59; nl >= 2; --nl) {
        const double c2 = (1.0 - std::cos(kPi / 30.0)) / (1.0 - std::cos(2.0 * kPi / nl));
        edges.push_back(std::acos(std::sqrt(c2)) * 180.0 / kPi);
    }
    return edges;
}

// The zone count by looking the latitude up among the edges (not by the encoder's formula).
int zonesByTable(double lat) {
    static const std::vector<double> edges = zoneEdges();
    const double a = std::fabs(lat);
    int nl = 59;
    for (double edge : edges) {
        if (a < edge) {
            return nl;
        }
        --nl;
    }
    return a < 87.0 ? 2 : (a == 87.0 ? 2 : 1);
}

double floorMod(double a, double b) {
    return a - b * std::floor(a / b);
}

struct LatLon {
    double lat, lon;
};

// Global decoding of an even and an odd airborne frame.
std::optional<LatLon> globalDecode(sig::CprFrame even, sig::CprFrame odd, bool newestOdd) {
    const double s = sig::kCprScale;
    const double yz0 = even.lat / s, yz1 = odd.lat / s, xz0 = even.lon / s, xz1 = odd.lon / s;
    const double j = std::floor(59 * yz0 - 60 * yz1 + 0.5);
    double rlat0 = 6.0 * (floorMod(j, 60) + yz0);
    double rlat1 = 360.0 / 59 * (floorMod(j, 59) + yz1);
    rlat0 -= rlat0 >= 270 ? 360 : 0;
    rlat1 -= rlat1 >= 270 ? 360 : 0;
    if (zonesByTable(rlat0) != zonesByTable(rlat1)) {
        return std::nullopt;
    }
    const double lat = newestOdd ? rlat1 : rlat0;
    const int nl = zonesByTable(lat);
    const int ni = std::max(nl - (newestOdd ? 1 : 0), 1);
    const double m = std::floor(xz0 * (nl - 1) - xz1 * nl + 0.5);
    double lon = 360.0 / ni * (floorMod(m, ni) + (newestOdd ? xz1 : xz0));
    lon -= lon >= 180 ? 360 : 0;
    return LatLon{lat, lon};
}

// Half a step of the 17-bit grid in each direction at this latitude, plus rounding slack.
LatLon tolerance(double lat) {
    const int nl = zonesByTable(lat);
    return {0.5 * 6.0 / sig::kCprScale + 1e-9,
            0.5 * 360.0 / std::max(nl - 1, 1) / sig::kCprScale + 1e-9};
}

void expectRoundTrip(double lat, double lon) {
    const sig::CprFrame even = sig::cprEncode(lat, lon, false);
    const sig::CprFrame odd = sig::cprEncode(lat, lon, true);
    ASSERT_LT(even.lat, 131072u);
    ASSERT_LT(odd.lon, 131072u);
    const LatLon tol = tolerance(lat);
    for (bool newestOdd : {false, true}) {
        SCOPED_TRACE(newestOdd ? "odd last" : "even last");
        const std::optional<LatLon> p = globalDecode(even, odd, newestOdd);
        ASSERT_TRUE(p.has_value());
        EXPECT_NEAR(p->lat, lat, tol.lat);
        double dLon = std::remainder(p->lon - lon, 360.0);
        EXPECT_NEAR(dLon, 0.0, tol.lon);
    }
}

TEST(Cpr, RoundTripsThroughTheGlobalDecodeEverywhere) {
    struct Row {
        const char* name;
        double lat, lon;
    };
    const Row rows[] = {
        {"home_near_52n_0e",          52.0,     0.0      },
        {"just_west_of_greenwich",    51.4779,  -0.0015  },
        {"southern_hemisphere",       -33.9461, 151.1772 },
        {"south_and_west",            -22.8099, -43.2506 },
        {"on_the_equator",            0.0,      10.0     },
        {"just_south_of_the_equator", -0.0001,  -0.0001  },
        {"date_line_east",            65.0,     179.9999 },
        {"date_line_west",            -65.0,    -179.9999},
        {"near_87_north",             86.9999,  45.0     },
        {"past_87_south",             -87.5,    -120.0   },
        {"near_the_pole",             89.9,     5.0      },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        expectRoundTrip(row.lat, row.lon);
    }
}

// A thousandth of a degree either side of every latitude where the zone count changes, north
// and south, at longitudes that land near zone edges too.
TEST(Cpr, RoundTripsBesideEveryZoneBoundary) {
    for (double edge : zoneEdges()) {
        for (double side : {-0.001, 0.001}) {
            for (double hemisphere : {1.0, -1.0}) {
                const double lat = hemisphere * (edge + side);
                SCOPED_TRACE(lat);
                const double zone = 360.0 / zonesByTable(lat);
                for (double lon : {0.0005, zone - 0.0005, -zone + 0.0005, 179.9995}) {
                    SCOPED_TRACE(lon);
                    expectRoundTrip(lat, lon);
                }
            }
        }
    }
}

TEST(Cpr, ZoneCountsMatchTheTable) {
    for (double lat = -90.0; lat <= 90.0; lat += 0.0137) {
        ASSERT_EQ(sig::cprZones(lat), zonesByTable(lat)) << lat;
    }
    EXPECT_EQ(sig::cprZones(0.0), 59);
    EXPECT_EQ(sig::cprZones(87.0), 2);
    EXPECT_EQ(sig::cprZones(-88.0), 1);
}

// A real airborne transponder (address 40621D, 38,000 ft) sent these even and odd frames; their
// global decode, newest even, is 52.2572 N 3.9194 E. The decoder here agrees, and encoding that
// position gives the even frame exactly (the odd one was sent from a little further on).
TEST(Cpr, AgreesWithARealTransponder) {
    const std::optional<LatLon> p = globalDecode({93000, 51372}, {74158, 50194}, false);
    ASSERT_TRUE(p.has_value());
    EXPECT_NEAR(p->lat, 52.25720, 1e-5);
    EXPECT_NEAR(p->lon, 3.91937, 1e-5);
    const sig::CprFrame even = sig::cprEncode(p->lat, p->lon, false);
    EXPECT_EQ(even.lat, 93000u);
    EXPECT_EQ(even.lon, 51372u);
}

}  // namespace

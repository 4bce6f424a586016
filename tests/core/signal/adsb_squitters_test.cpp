// SPDX-License-Identifier: MIT
// The test signals' aircraft speak the tracker's language: their squitters decode with the
// application's Mode S reader to the call sign, altitude, position, speed, track and climb they
// were made from.
#include <cmath>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "air_traffic.h"
#include "core/signal/mode_s.h"

namespace sig = sondrelix::signals;

namespace {

// Each row is encoded into four separate frames, and each frame is decoded on its own. A failed
// ASSERT returns from the whole test, so the rows after it are not run, while a failed EXPECT lets
// the row go on.
TEST(AdsbSquitters, DecodeToWhatTheFlightReports) {
    struct Row {
        const char* name;
        const char* callsign;
        double lat, lon, altitude, track, speed, verticalRate;
    };
    // Altitudes are compared exactly further down, so a new row needs one that the frame can carry
    // without rounding.
    const Row rows[] = {
        {"cruising_east_near_home",         "DMO101", 52.05, -0.35,    36000, 95,  460, 0    },
        {"climbing_north_west",             "DMO202", 51.85, 0.25,     24000, 300, 410, 1800 },
        {"descending_south_of_the_equator", "QF9",    -33.9, 151.2,    9000,  200, 280, -1200},
        {"slow_and_low_due_north",          "GHAWK",  51.95, -0.10,    2500,  0,   105, 0    },
        {"due_west_over_the_date_line",     "ZK1",    -41.0, -179.999, 41000, 270, 520, -64  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        sig::Flight f;
        f.icao = 0x4CA7E2;
        f.callsign = row.callsign;
        f.category = 5;
        const auto even = sig::adsbPosition(f.icao, row.altitude, row.lat, row.lon, false);
        const auto odd = sig::adsbPosition(f.icao, row.altitude, row.lat, row.lon, true);
        const auto velocity = sig::adsbVelocity(f.icao, row.speed, row.track, row.verticalRate);
        const auto identity = sig::adsbIdentity(f.icao, f.callsign, f.category);
        // A zero syndrome means the parity bits agree with the rest of the frame. It is checked
        // first, so a bad checksum shows up apart from a wrong field.
        for (const auto* m : {&even, &odd, &velocity, &identity}) {
            EXPECT_EQ(ModeS::syndrome(*m), 0u);
        }

        const auto id = ModeS::decode(identity);
        ASSERT_TRUE(id.has_value());
        EXPECT_EQ(id->icao, 0x4CA7E2u);
        // get_if gives null when the message decoded to another kind, so the pointer is asserted
        // before it is read.
        const auto* who = std::get_if<ModeS::Identity>(&id->content);
        ASSERT_NE(who, nullptr);
        EXPECT_EQ(who->callsign, QString::fromLatin1(row.callsign));
        EXPECT_EQ(who->category, 5);

        const auto e = ModeS::decode(even), o = ModeS::decode(odd);
        ASSERT_TRUE(e.has_value() && o.has_value());
        const auto* pe = std::get_if<ModeS::Position>(&e->content);
        const auto* po = std::get_if<ModeS::Position>(&o->content);
        ASSERT_TRUE(pe != nullptr && po != nullptr);
        EXPECT_FALSE(pe->odd);
        EXPECT_TRUE(po->odd);
        ASSERT_TRUE(pe->altitude.has_value());
        EXPECT_EQ(*pe->altitude, static_cast<int>(row.altitude));
        // Both frames encode the same spot, so the fix must come out the same whichever of them is
        // taken as the newer.
        for (bool newestOdd : {false, true}) {
            const auto at = ModeS::globalPosition({pe->latCPR, pe->lonCPR},
                                                  {po->latCPR, po->lonCPR}, newestOdd);
            ASSERT_TRUE(at.has_value());
            EXPECT_NEAR(at->lat, row.lat, 1e-4);
            // Longitudes are compared around the circle: 180.001 against -179.999 differs by 360,
            // which the remainder turns into 0.
            EXPECT_NEAR(std::remainder(at->lon - row.lon, 360.0), 0.0, 1e-4);
        }

        const auto v = ModeS::decode(velocity);
        ASSERT_TRUE(v.has_value());
        const auto* vel = std::get_if<ModeS::Velocity>(&v->content);
        ASSERT_NE(vel, nullptr);
        // Each component is sent to the nearest knot.
        EXPECT_NEAR(vel->groundSpeed, row.speed, 1.0);
        // The remainder lets 359.9 match a track of 0. Half a knot sideways at 105 knots would
        // turn the track by about 0.27 degrees, but that row flies due north, so its components
        // are whole knots.
        EXPECT_NEAR(std::remainder(vel->track - row.track, 360.0), 0.0, 0.2);
        ASSERT_TRUE(vel->verticalRate.has_value());
        // The rate travels in steps of 64: 1800 / 64 = 28.125 rounds to 28 and reads back as 1792,
        // and -1200 becomes -19 steps, or -1216.
        EXPECT_EQ(*vel->verticalRate, 64 * static_cast<int>(std::lround(row.verticalRate / 64)));
    }
}

}  // namespace

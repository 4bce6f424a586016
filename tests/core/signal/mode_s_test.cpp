// SPDX-License-Identifier: MIT
#include "core/signal/mode_s.h"

#include <gtest/gtest.h>

#include "mode_s_fixtures.h"

namespace {

using modes_fixtures::airbornePosition;
using modes_fixtures::identification;
using modes_fixtures::sealParity;
using modes_fixtures::setBits;
using modes_fixtures::velocity;

// Published example messages (widely used ADS-B decoding examples).
constexpr const char* kIdentityEzy = "8D406B902015A678D4D220AA4BDA";
// Position frames of one aircraft, 40058B, one even and one odd; a global fix needs one of each.
constexpr const char* kEvenFrame = "8D40058B58C901375147EFD09357";
constexpr const char* kOddFrame = "8D40058B58C904A87F402D3B8C59";
constexpr const char* kVelocity = "8D485020994409940838175B284F";

TEST(ModeSDecode, PublishedMessages) {
    for (const char* hex : {kIdentityEzy, kEvenFrame, kOddFrame, kVelocity}) {
        EXPECT_EQ(ModeS::syndrome(ModeS::bytes(hex)), 0u) << hex;
    }

    const auto id = ModeS::decode(ModeS::bytes(kIdentityEzy));
    ASSERT_TRUE(id);
    EXPECT_EQ(id->icao, 0x406B90u);
    EXPECT_EQ(std::get<ModeS::Identity>(id->content).callsign, QStringLiteral("EZY85MH"));

    const auto v = ModeS::decode(ModeS::bytes(kVelocity));
    ASSERT_TRUE(v);
    EXPECT_EQ(v->icao, 0x485020u);
    const auto& vel = std::get<ModeS::Velocity>(v->content);
    // The message carries 8 kt west and 159 kt south: the speed is the root of 64 + 25281, about
    // 159.2, and the track lies 2.88 degrees past due south.
    EXPECT_NEAR(vel.groundSpeed, 159.2, 0.05);
    EXPECT_NEAR(vel.track, 182.88, 0.01);
    EXPECT_EQ(vel.verticalRate, -832);
}

TEST(ModeSDecode, GlobalPositionOfPublishedPair) {
    const auto even = ModeS::decode(ModeS::bytes(kEvenFrame));
    const auto odd = ModeS::decode(ModeS::bytes(kOddFrame));
    ASSERT_TRUE(even && odd);
    const auto& pe = std::get<ModeS::Position>(even->content);
    const auto& po = std::get<ModeS::Position>(odd->content);
    EXPECT_FALSE(pe.odd);
    EXPECT_TRUE(po.odd);
    EXPECT_EQ(pe.altitude, 39000);
    // The last argument picks the frame whose place is returned, here the odd one.
    const auto position =
        ModeS::globalPosition({pe.latCPR, pe.lonCPR}, {po.latCPR, po.lonCPR}, true);
    ASSERT_TRUE(position);
    EXPECT_NEAR(position->lat, 49.81755, 0.00001);
    EXPECT_NEAR(position->lon, 6.08442, 0.00001);

    // The local decoder, seeded near the fix, lands on the same place from one frame.
    const auto local = ModeS::localPosition(po.latCPR, po.lonCPR, true, {49.8, 6.1});
    // Both calls place the same odd frame, so they agree to rounding error. A seed in another zone
    // would shift the local result by whole zones.
    EXPECT_NEAR(local.lat, position->lat, 1e-9);
    EXPECT_NEAR(local.lon, position->lon, 1e-9);
}

TEST(ModeSDecode, Identification) {
    struct Row {
        const char* name;
        const char* eight;
        const char* callsign;
    };
    // Unused codes are removed before the ends are trimmed: "## # ###" leaves two spaces, which
    // trim to nothing. In the other order the spaces would remain.
    const Row rows[] = {
        {"hash_codes_removed",  "KLM12###", "KLM12"},
        {"inner_space_kept",    "AB 12   ", "AB 12"},
        {"only_hash_and_space", "## # ###", ""     },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto m = ModeS::decode(identification(0xABCDEF, row.eight, 5));
        ASSERT_TRUE(m);
        const auto& id = std::get<ModeS::Identity>(m->content);
        EXPECT_EQ(id.callsign, QString::fromLatin1(row.callsign));
        EXPECT_EQ(id.category, 5);
    }
}

TEST(ModeSDecode, AltitudeCode) {
    struct Row {
        int code;
        std::optional<int> feet;
    };
    // With the Q bit (0x010) set, the other 11 bits form N and the altitude is 25 * N - 1000 ft.
    // Taking that bit out of 0xC38 gives N = 1560, so 39000 - 1000 = 38000.
    const Row rows[] = {
        {0xC38, 38000       },
        {0x010, -1000       }, // Q bit alone: N = 0
        {0xC28, std::nullopt}, // Q bit clear: Gillham code is not read
        {0x000, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(ModeS::altitude(row.code), row.feet);
    }
    // An unreadable altitude must not cost the position: the message still decodes and only this
    // field stays empty.
    const auto gillham = ModeS::decode(airbornePosition(0x123456, 52.0, 4.0, false, 0xC28));
    ASSERT_TRUE(gillham);
    EXPECT_FALSE(std::get<ModeS::Position>(gillham->content).altitude);
}

TEST(ModeSDecode, Velocity) {
    struct Row {
        const char* name;
        ModeS::Bytes message;
        std::optional<double> track;  // absent: the content must be `other` 19
        std::optional<int> rate;
    };
    // Raw values are one higher than the quantity, since 0 means not available: 101 is 100 kt, 1
    // is 0 kt, and a rate of 3 downwards is -(3 - 1) * 64 = -128 ft/min.
    const ModeS::Bytes west = velocity(1, true, 101, false, 1, false, 2);
    const ModeS::Bytes south = velocity(1, false, 1, true, 101, true, 3);
    const ModeS::Bytes east = velocity(1, false, 101, false, 1, false, 1);
    const ModeS::Bytes noRate = velocity(1, false, 1, false, 101, false, 0);
    const ModeS::Bytes noEast = velocity(1, false, 0, false, 101, false, 1);
    const ModeS::Bytes noNorth = velocity(1, false, 101, false, 0, false, 1);
    const ModeS::Bytes airspeed = velocity(1, false, 101, false, 101, false, 1, 3);
    const std::optional<double> unreadable;
    const std::optional<int> noValue;
    const Row rows[] = {
        {"due_west",           west,     270.0,      64     },
        {"due_south",          south,    180.0,      -128   },
        {"due_east",           east,     90.0,       0      },
        {"rate_not_available", noRate,   0.0,        noValue},
        {"east_unavailable",   noEast,   unreadable, noValue},
        {"north_unavailable",  noNorth,  unreadable, noValue},
        {"airspeed_subtype",   airspeed, unreadable, noValue},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto m = ModeS::decode(row.message);
        ASSERT_TRUE(m);
        // A velocity message that lacks a speed component, or has the airspeed subtype, is still
        // accepted but keeps just its type code.
        if (!row.track) {
            EXPECT_EQ(m->content, ModeS::Content(ModeS::Other{19}));
            continue;
        }
        const auto& v = std::get<ModeS::Velocity>(m->content);
        EXPECT_NEAR(v.track, *row.track, 1e-9);
        EXPECT_NEAR(v.groundSpeed, 100.0, 1e-9);
        EXPECT_EQ(v.verticalRate, row.rate);
    }
    // Subtype 2 counts in steps of four knots.
    const auto fast = ModeS::decode(velocity(1, false, 101, false, 1, false, 1, 2));
    EXPECT_NEAR(std::get<ModeS::Velocity>(fast->content).groundSpeed, 400.0, 1e-9);
}

TEST(ModeSDecode, RefusesWrongShapes) {
    auto full = ModeS::bytes(kIdentityEzy);
    ModeS::Bytes shorter(full.begin(), full.end() - 1);
    ModeS::Bytes longer = full;
    longer.push_back(0);
    ModeS::Bytes df11 = full;
    setBits(df11, 0, 5, 11);
    // Resealing makes the parity fit, so the format number is the reason for the refusal.
    sealParity(df11);
    EXPECT_FALSE(ModeS::decode(shorter));
    EXPECT_FALSE(ModeS::decode(longer));
    EXPECT_FALSE(ModeS::decode(df11));
    EXPECT_FALSE(ModeS::decode({}));

    ModeS::Bytes surface = modes_fixtures::squitter(7, 6);
    sealParity(surface);
    // A type code the decoder doesn't interpret is passed on by number and is no reason to refuse
    // the message.
    EXPECT_EQ(ModeS::decode(surface)->content, ModeS::Content(ModeS::Other{6}));
}

TEST(ModeSParity, OneBitRepairOutsideFormatField) {
    const auto good = ModeS::bytes(kVelocity);
    auto copy = good;
    EXPECT_TRUE(ModeS::checkExtended(copy));
    EXPECT_EQ(copy, good);

    // Most of these bits sit at edges: 5 follows the format field, 87 ends the data, 88 and 111
    // bound the parity field.
    for (int bit : {5, 40, 87, 88, 111}) {
        SCOPED_TRACE(bit);
        auto damaged = good;
        damaged[static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(0x80u >> (bit % 8));
        EXPECT_TRUE(ModeS::checkExtended(damaged));
        EXPECT_EQ(damaged, good);
    }
    // A flip at one of these places turns the format number 17 into 1, 19 or 16. Such a message is
    // refused and left as it was, not repaired.
    for (int bit : {0, 3, 4}) {
        SCOPED_TRACE(bit);
        auto damaged = good;
        damaged[static_cast<size_t>(bit / 8)] ^= static_cast<uint8_t>(0x80u >> (bit % 8));
        const auto before = damaged;
        EXPECT_FALSE(ModeS::checkExtended(damaged));
        EXPECT_EQ(damaged, before);
    }
    // Two wrong bits far apart are not a single-bit syndrome here.
    auto twice = good;
    twice[6] ^= 0x01;
    twice[9] ^= 0x40;
    const auto before = twice;
    EXPECT_FALSE(ModeS::checkExtended(twice));
    EXPECT_EQ(twice, before);
}

TEST(ModeSCpr, LatitudeZones) {
    struct Row {
        double lat;
        int zones;
    };
    // The zone count falls from 59 at the equator to 1 near the poles and is the same north and
    // south; exactly 87 degrees still has 2.
    const Row rows[] = {
        {0.0,   59},
        {87.0,  2 },
        {-87.0, 2 },
        {-88.0, 1 },
        {90.0,  1 },
        {10.0,  59},
        {52.0,  36},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.lat);
        EXPECT_EQ(ModeS::nl(row.lat), row.zones);
    }
}

TEST(ModeSCpr, FramesAcrossZoneBoundaryGiveNoPosition) {
    // NL changes from 36 to 35 near 53.1 degrees: frames from either side do not combine.
    double boundary = 52.0;
    // The loop stops at the first step past the change, so the true boundary is at most 0.001
    // degrees back and the offsets of 0.005 below fall on either side of it.
    while (ModeS::nl(boundary) == 36) {
        boundary += 0.001;
    }
    // A few hundred metres apart, close enough for the frames to pair.
    const auto even = modes_fixtures::cprEncode(boundary - 0.005, 4.0, false);
    const auto odd = modes_fixtures::cprEncode(boundary + 0.005, 4.0, true);
    EXPECT_FALSE(ModeS::globalPosition(even, odd, true));
    // Frames on one side do.
    const auto oddNear = modes_fixtures::cprEncode(boundary - 0.004, 4.0, true);
    const auto fix = ModeS::globalPosition(even, oddNear, true);
    ASSERT_TRUE(fix);
    // The fix belongs to the odd frame: the even one lies 0.001 degrees further south, ten times
    // the tolerance.
    EXPECT_NEAR(fix->lat, boundary - 0.004, 1e-4);
    EXPECT_NEAR(fix->lon, 4.0, 1e-3);
}

TEST(ModeSHex, Bytes) {
    struct Row {
        const char* text;
        ModeS::Bytes bytes;
    };
    // Text is read two characters at a time, and a single one left over is dropped. A pair that is
    // no number becomes 0. A plus sign is taken, so "+f" is 0x0F, while "-1" gives 0 and not 0xFF.
    const Row rows[] = {
        {"8D48", {0x8D, 0x48}},
        {"8D4",  {0x8D}      },
        {"zz",   {0x00}      },
        {"ff+f", {0xFF, 0x0F}},
        {"-0-1", {0x00, 0x00}},
        {"",     {}          },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(ModeS::bytes(row.text), row.bytes);
    }
}

TEST(ModeSBits, FieldsReadMostSignificantFirst) {
    const ModeS::Bytes m = {0b10110000, 0xFF};
    EXPECT_EQ(ModeS::bits(m, 0, 4), 0b1011u);
    // A field of no bits reads as 0.
    EXPECT_EQ(ModeS::bits(m, 2, 0), 0u);
    // This field crosses a byte boundary: the low four bits of the first byte, 0000, then the high
    // four of the second, 1111.
    EXPECT_EQ(ModeS::bits(m, 4, 8), 0x0Fu);
}

}  // namespace

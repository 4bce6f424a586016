// SPDX-License-Identifier: MIT
// Aircraft of the test signals: squitters that match a real transponder's, flights that move as
// scripted, a transmission schedule that does not depend on how time is cut into blocks, and
// bursts the receiver library's Mode S detector reads back bit for bit.
#include "air_traffic.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

// Copies a squitter into a vector so that it can be compared with the output of fromHex and with
// the messages the detector callback stores.
std::vector<uint8_t> bytesOf(const sig::Squitter& s) {
    return {s.begin(), s.end()};
}

// Published messages of real transponders: an identification and an even airborne position.
TEST(AirTraffic, SquittersMatchRealTransponders) {
    EXPECT_EQ(bytesOf(sig::adsbIdentity(0x4840D6, "KLM1023", 0)),
              sig::fromHex("8D4840D6202CC371C32CE0576098"));
    EXPECT_EQ(
        bytesOf(sig::adsbPosition(0x40621D, 38000, 52.2572021484375, 3.91937255859375, false)),
        sig::fromHex("8D40621D58C382D690C8AC2863A7"));
    // 38,000 ft lies 1,560 steps of 25 ft above -1,000 ft. The low four bits (8) stay in place,
    // the Q bit goes in above them as 0x10, and the remaining 97 moves up to 0xC20, giving 0xC38.
    EXPECT_EQ(sig::modesAltitudeCode(38000), 0xC38);
    EXPECT_EQ(sig::modesAltitudeCode(-5000), sig::modesAltitudeCode(-1000));  // clamped
}

TEST(AirTraffic, FlightsMoveAsScripted) {
    constexpr double kDegPerM = 180.0 / std::numbers::pi / 6'371'000.0;
    constexpr double kKnot = 1852.0 / 3600.0;
    struct Row {
        const char* name;
        sig::Flight flight;
        double seconds;
        double lat, lon, altitude, verticalRate;
        uint32_t icao;
    };
    sig::Flight north;
    north.latDeg = 10.0;
    north.lonDeg = 20.0;
    north.trackDeg = 0.0;
    north.speedKt = 600.0;
    north.altitudeFt = 20000.0;
    north.verticalRateFpm = 1000.0;
    sig::Flight east = north;
    east.latDeg = 60.0;
    east.trackDeg = 90.0;
    east.verticalRateFpm = -3000.0;
    east.altitudeFt = 3000.0;
    sig::Flight west = east;
    west.lonDeg = -179.99;
    west.trackDeg = 270.0;
    sig::Flight looping = north;
    looping.icao = 0xFFFFFF;
    looping.repeatS = 100.0;
    const double d600 = 600 * kKnot * 600;  // metres in ten minutes at 600 kt
    // At 60 degrees north a degree of longitude is half as long as at the equator, hence the
    // factor 2. The eastbound flight uses up its 3,000 ft in one minute, so altitude and rate are
    // both 0 at ten. At 250 s the looping flight is 50 s into its third pass, and its address has
    // stepped twice by 0x010101, wrapping in 24 bits to 0x020201.
    const Row rows[] = {
        {"north_climbing",                          north,   600, 10.0 + d600 * kDegPerM, 20.0,                                     30000,                    1000,  0x400001},
        {"east_along_60n_levels_at_0_ft",           east,    600, 60.0,                   20.0 + 2 * d600 * kDegPerM,               0,                        0,
         0x400001                                                                                                                                                            },
        {"west_across_the_date_line",               west,    10,  60.0,                   180.01 - 2 * 600 * kKnot * 10 * kDegPerM,
         2500,                                                                                                                                                -3000, 0x400001},
        {"second_pass_starts_over_as_a_new_flight", looping, 250,
         10.0 + 50 * 600 * kKnot * kDegPerM,                                              20.0,                                     20000 + 50 * 1000 / 60.0, 1000,
         (0xFFFFFFu + 2 * 0x010101u) & 0xFFFFFFu                                                                                                                             },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const sig::FlightFix fix = sig::flightAt(row.flight, row.seconds);
        EXPECT_NEAR(fix.latDeg, row.lat, 1e-6);
        // The remainder treats longitudes a full turn apart as equal, so it cannot catch a result
        // outside the range; the two bounds at the end of the loop do.
        EXPECT_NEAR(std::remainder(fix.lonDeg - row.lon, 360.0), 0.0, 1e-3);
        EXPECT_NEAR(fix.altitudeFt, row.altitude, 1e-6);
        EXPECT_EQ(fix.verticalRateFpm, row.verticalRate);
        EXPECT_EQ(fix.icao, row.icao);
        EXPECT_GE(fix.lonDeg, -180.0);
        EXPECT_LT(fix.lonDeg, 180.0);
    }
}

TEST(AirTraffic, ScheduleDoesNotDependOnHowTimeIsCut) {
    sig::Flight f;
    f.icao = 0x4CA7E2;
    f.callsign = "EIN4RT";
    std::vector<sig::TimedSquitter> whole, pieces;
    sig::squittersBetween(f, 0.0, 20.0, whole);
    // The step is no divisor of the message periods, and each piece starts at exactly the double
    // where the last one ended. A squitter lost or doubled at a cut changes the count.
    for (double t = 0.0; t < 20.0; t += 0.0437) {
        sig::squittersBetween(f, t, std::min(t + 0.0437, 20.0), pieces);
    }
    ASSERT_EQ(whole.size(), pieces.size());
    int positions = 0, odd = 0, velocities = 0, identities = 0;
    for (size_t k = 0; k < whole.size(); ++k) {
        EXPECT_EQ(whole[k].at, pieces[k].at);
        EXPECT_EQ(whole[k].message, pieces[k].message);
        if (k > 0) {
            EXPECT_GE(whole[k].at, whole[k - 1].at);
        }
        // The type code is the top five bits of byte 4, after the header byte and the three
        // address bytes: 0x58 gives 11, an airborne position. In such a message bit 0x04 of byte 6
        // marks the odd frame.
        const int typeCode = whole[k].message[4] >> 3;
        positions += typeCode == 11;
        odd += typeCode == 11 && (whole[k].message[6] & 0x04) != 0;
        velocities += typeCode == 19;
        identities += typeCode == 4;
    }
    // Twice a second for position (even and odd in turn) and velocity, every 5 s for identity.
    EXPECT_NEAR(positions, 40, 1);
    EXPECT_NEAR(odd, positions / 2, 1);
    EXPECT_NEAR(velocities, 40, 1);
    EXPECT_NEAR(identities, 4, 1);
}

// What the detector reported; entry k of both vectors belongs to the same message.
struct Detected {
    std::vector<std::vector<uint8_t>> messages;
    std::vector<float> levels;
};

void onMessage(const uint8_t* msg, void* user, float level) {
    auto* d = static_cast<Detected*>(user);
    d->messages.emplace_back(msg, msg + 14);
    d->levels.push_back(level);
}

TEST(AirTraffic, BurstsReadBackThroughTheModeSDetector) {
    sig::Flight f;
    f.icao = 0x406A1B;
    f.callsign = "DMO101";
    std::vector<sig::TimedSquitter> sent;
    sig::squittersBetween(f, 0.0, 6.0, sent);
    // Six seconds at 6 MS/s in blocks of 1,000 pairs that cut through bursts, on a carrier
    // 30 kHz off the tuned frequency, with noise 20 dB under the pulses.
    constexpr double kRate = 6'000'000.0;
    // A burst lasts 120 us, or 720 samples at this rate, so one that starts after sample 280 of a
    // block runs on into the next.
    constexpr size_t kBlock = 1000;
    Detected got;
    msid_modes_t* detector = msid_modes_new(onMessage, &got);
    std::mt19937_64 rng(5);
    std::vector<float> iq(2 * kBlock);
    size_t next = 0;
    for (uint64_t first = 0; first < static_cast<uint64_t>(6.0 * kRate); first += kBlock) {
        std::fill(iq.begin(), iq.end(), 0.0f);
        sig::addNoise(iq.data(), kBlock, 0.01 * 0.01 * 0.5, rng);
        const double t0 = static_cast<double>(first) / kRate;
        for (size_t k = next; k < sent.size(); ++k) {
            // Start relative to this block, negative once the burst began earlier. A burst at
            // sample 1,500 is left for later in block 0, starts at 500 in block 1 and at -500 in
            // block 2, which adds its last 220 samples.
            const int64_t start = std::llround(sent[k].at * kRate) - static_cast<int64_t>(first);
            // Stopping here relies on the squitters being in time order.
            if (start >= static_cast<int64_t>(kBlock)) {
                break;
            }
            // The last argument is the carrier's phase at the block's first sample, so a burst cut
            // by a block edge continues without a phase jump.
            sig::addSquitterBurst(iq.data(), kBlock, kRate, start, sent[k].message, 0.1f, 30e3,
                                  2 * std::numbers::pi * 30e3 * t0);
            // Bursts that ended before this block are skipped from the next one on.
            if (start + 720 < 0) {
                next = k + 1;
            }
        }
        msid_modes_process_iq(detector, iq.data(), kBlock);
    }
    // Freed before the ASSERT, which would leave the test early on a mismatch.
    msid_modes_free(detector);
    ASSERT_EQ(got.messages.size(), sent.size());
    for (size_t k = 0; k < sent.size(); ++k) {
        EXPECT_EQ(got.messages[k], bytesOf(sent[k].message)) << k;
        EXPECT_NEAR(got.levels[k], 0.1f, 0.01f);
    }
}

}  // namespace

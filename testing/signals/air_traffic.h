// SPDX-License-Identifier: MIT
// Aircraft that fly and talk: a straight flight (constant track, ground speed and vertical rate)
// as a pure function of time, and the extended squitters its transponder sends, scheduled as a
// pure function of time too, so every receiver that looks at the sky at the same moment hears
// the same bursts.
#ifndef SONDRELIX_TESTING_AIR_TRAFFIC_H
#define SONDRELIX_TESTING_AIR_TRAFFIC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adsb.h"

namespace sondrelix::signals {

inline constexpr double kModesCarrierHz = 1'090'000'000.0;
// A whole squitter on the air: 8 us preamble and 112 us of data.
inline constexpr double kSquitterSeconds = 120e-6;

struct Flight {
    uint32_t icao = 0x400001;  // 24-bit address
    std::string callsign;      // up to eight of A-Z, 0-9, space
    int category = 3;          // emitter category 0..7 in set A
    double latDeg = 52.0;      // where the flight is at time 0
    double lonDeg = 0.0;
    double altitudeFt = 30000.0;
    double trackDeg = 90.0;  // clockwise from true north
    double speedKt = 400.0;  // over ground
    double verticalRateFpm = 0.0;
    // The flight starts over from its first position every `repeatS` seconds as a new flight
    // with a new address, so a long-running scene keeps its traffic nearby; 0: never.
    double repeatS = 0.0;
};

// Where a flight is at a time, and what it reports.
struct FlightFix {
    uint32_t icao = 0;  // the address of the current pass
    double latDeg = 0.0;
    double lonDeg = 0.0;  // -180 .. 180
    double altitudeFt = 0.0;
    double verticalRateFpm = 0.0;  // 0 once the flight has levelled off at 0 or 50,000 ft
};

// Position after `seconds` along the rhumb line (constant track) from the start, on a sphere of
// radius 6,371 km; altitude changes at the vertical rate and stops at 0 and 50,000 ft. The
// latitude is held within 89.9 degrees of the equator.
FlightFix flightAt(const Flight& flight, double seconds);

struct TimedSquitter {
    double at = 0.0;  // start of the preamble, seconds
    Squitter message{};
};

// The squitters a flight's transponder starts in [from, to): an airborne position twice a
// second alternating even and odd frames, a velocity twice a second and the identification
// every five seconds, each with a steady phase and a little jitter drawn from the address. In
// time order.
void squittersBetween(const Flight& flight, double from, double to,
                      std::vector<TimedSquitter>& out);

// Adds the pulses of one message to interleaved float I/Q at `rate` samples per second, the
// preamble starting `start` samples after iq[0] (negative: the burst began before this buffer).
// Pulses are 0.5 us long rounded to whole samples (at least one) and carry a carrier at
// offsetHz, whose phase is `phase` at iq[0].
void addSquitterBurst(float* iq, size_t pairs, double rate, int64_t start, const Squitter& message,
                      float amplitude, double offsetHz, double phase);

}  // namespace sondrelix::signals

#endif  // SONDRELIX_TESTING_AIR_TRAFFIC_H

// SPDX-License-Identifier: MIT
#include "air_traffic.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace sondrelix::signals {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kEarthRadiusM = 6'371'000.0;
constexpr double kKnotMps = 1852.0 / 3600.0;
// Short of the poles, where the isometric latitude goes to infinity.
constexpr double kMaxLatRad = 89.9 * kPi / 180.0;
constexpr double kCeilingFt = 50'000.0;

// Well-mixed 64 bits from a key (splitmix64's finaliser).
uint64_t mix(uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

// A number in [0, 1) drawn from the key.
double unit(uint64_t key) {
    // Keeps the top 53 bits, as many as a double holds exactly, so the result cannot round up to
    // 1.
    return static_cast<double>(mix(key) >> 11) * 0x1.0p-53;
}

double isometricLatitude(double phi) {
    return std::log(std::tan(kPi / 4.0 + phi / 2.0));
}

// These values go into the keys that draw phase and jitter, so changing one moves that stream's
// bursts.
enum Stream : uint64_t { kPosition = 1, kVelocity = 2, kIdentity = 3 };

struct StreamPlan {
    Stream stream;
    double intervalS;
};
// Airborne transponders repeat position and velocity about twice a second and the
// identification about every five seconds.
constexpr StreamPlan kStreams[] = {
    {kPosition, 0.5},
    {kVelocity, 0.5},
    {kIdentity, 5.0},
};
// Slots therefore stay at least 0.9 of an interval apart and cannot swap places.
constexpr double kJitterShare = 0.1;  // each slot moves by up to +-5 % of its interval

}  // namespace

FlightFix flightAt(const Flight& flight, double seconds) {
    FlightFix fix;
    fix.icao = flight.icao & 0xFFFFFFu;
    double tau = std::isfinite(seconds) ? seconds : 0.0;
    // Folds time into the current pass. With repeatS = 600, second 1500 is 300 s into pass 2, and
    // the address has moved on by 0x020202. Negative times are not folded and extend the track
    // backwards.
    if (flight.repeatS > 0.0 && tau >= flight.repeatS) {
        const double pass = std::floor(tau / flight.repeatS);
        tau -= pass * flight.repeatS;
        // Reduced modulo 2^24 so the conversion stays in range however long the scene runs; the
        // address has 24 bits anyway.
        const auto n = static_cast<uint32_t>(std::fmod(pass, 16'777'216.0));
        fix.icao = (flight.icao + n * 0x010101u) & 0xFFFFFFu;
        if (fix.icao == 0) {
            fix.icao = 1;
        }
    }
    const double distance = flight.speedKt * kKnotMps * tau;
    const double track = flight.trackDeg * kPi / 180.0;
    const double phi0 = std::clamp(flight.latDeg * kPi / 180.0, -kMaxLatRad, kMaxLatRad);
    const double phi =
        std::clamp(phi0 + distance * std::cos(track) / kEarthRadiusM, -kMaxLatRad, kMaxLatRad);
    // Along a rhumb line the longitude changes with the isometric latitude; east-west flight
    // (no change of latitude) uses the parallel's own scale.
    const double dPsi = isometricLatitude(phi) - isometricLatitude(phi0);
    // q is the mean east-west scale between the two latitudes. The threshold avoids dividing zero
    // by zero.
    const double q = std::fabs(phi - phi0) > 1e-12 ? (phi - phi0) / dPsi : std::cos(phi0);
    const double dLon = distance * std::sin(track) / (kEarthRadiusM * q) * 180.0 / kPi;
    fix.latDeg = phi * 180.0 / kPi;
    fix.lonDeg = std::remainder(flight.lonDeg + dLon, 360.0);
    // remainder() can return +180, which is folded to -180 so that the meridian has one value.
    if (fix.lonDeg >= 180.0) {
        fix.lonDeg -= 360.0;
    }
    const double altitude = flight.altitudeFt + flight.verticalRateFpm * tau / 60.0;
    fix.altitudeFt = std::clamp(altitude, 0.0, kCeilingFt);
    // An exact comparison works because clamp returns an altitude within the limits unchanged.
    fix.verticalRateFpm = fix.altitudeFt == altitude ? flight.verticalRateFpm : 0.0;
    return fix;
}

// Appends to out and sorts just what it added. Slot times are computed from the slot number, not
// from the window, so adjoining windows yield each squitter once and at the same time as one long
// window would.
void squittersBetween(const Flight& flight, double from, double to,
                      std::vector<TimedSquitter>& out) {
    const size_t first = out.size();
    const uint64_t address = flight.icao & 0xFFFFFFu;
    for (const StreamPlan& plan : kStreams) {
        // Uses the flight's first address, not that of the current pass, so the rhythm carries on
        // when the flight starts over.
        const uint64_t key = (address << 8) | plan.stream;
        const double phase = unit(key) * plan.intervalS;
        const double slack = kJitterShare * plan.intervalS;
        // Rounds outwards to catch slots that jitter may move into the window; the exact test
        // below drops the rest. For [10, 11) with phase 0.2 and interval 0.5, slots 19 to 22 are
        // tried and 20 and 21 kept.
        const double lo = std::floor((from - phase - slack) / plan.intervalS);
        const double hi = std::ceil((to - phase + slack) / plan.intervalS);
        for (double k = std::max(lo, 0.0); k <= hi; k += 1.0) {
            const auto slot = static_cast<uint64_t>(k);
            // Repeats the key in both halves of the 64 bits before adding the slot, so the draw
            // differs from the one for the phase.
            const double jitter = (unit(key * 0x100000001ull + slot) - 0.5) * slack;
            const double at = phase + k * plan.intervalS + jitter;
            if (at < from || at >= to || at < 0.0) {
                continue;
            }
            const FlightFix fix = flightAt(flight, at);
            TimedSquitter s;
            s.at = at;
            switch (plan.stream) {
                case kPosition:
                    s.message = adsbPosition(fix.icao, fix.altitudeFt, fix.latDeg, fix.lonDeg,
                                             (slot & 1u) != 0);
                    break;
                case kVelocity:
                    // Speed and track are constant, but the vertical rate comes from the fix so
                    // that it drops to 0 on levelling off.
                    s.message = adsbVelocity(fix.icao, flight.speedKt, flight.trackDeg,
                                             fix.verticalRateFpm);
                    break;
                case kIdentity:
                    s.message = adsbIdentity(fix.icao, flight.callsign, flight.category);
                    break;
            }
            out.push_back(s);
        }
    }
    std::sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
              [](const TimedSquitter& a, const TimedSquitter& b) { return a.at < b.at; });
}

void addSquitterBurst(float* iq, size_t pairs, double rate, int64_t start, const Squitter& message,
                      float amplitude, double offsetHz, double phase) {
    const auto width = std::max<int64_t>(1, std::llround(0.5e-6 * rate));
    const double step = 2.0 * kPi * offsetHz / rate;
    // Adds one pulse, clipped to the buffer. A burst across two buffers needs a second call with
    // start reduced by pairs and the phase advanced by step * pairs. Adding lets overlapping
    // bursts mix.
    auto pulse = [&](double us) {
        const int64_t at = start + std::llround(us * 1e-6 * rate);
        const int64_t lo = std::max<int64_t>(at, 0);
        const int64_t hi = std::min<int64_t>(at + width, static_cast<int64_t>(pairs));
        for (int64_t s = lo; s < hi; ++s) {
            const double ph = phase + step * static_cast<double>(s);
            iq[2 * s] += amplitude * static_cast<float>(std::cos(ph));
            iq[2 * s + 1] += amplitude * static_cast<float>(std::sin(ph));
        }
    };
    for (double us : {0.0, 1.0, 3.5, 4.5}) {
        pulse(us);
    }
    for (int bit = 0; bit < 112; ++bit) {
        const bool one = (message[static_cast<size_t>(bit / 8)] >> (7 - bit % 8)) & 1u;
        // Data follows the 8 us preamble at 1 us a bit, with the pulse in the first half for a 1
        // and in the second for a 0: bit 3 starts at 11.0 or 11.5 us.
        pulse(8.0 + bit + (one ? 0.0 : 0.5));
    }
}

}  // namespace sondrelix::signals

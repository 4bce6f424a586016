// SPDX-License-Identifier: MIT
#include "core/signal/aircraft_tracker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <map>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <pthread.h>

#include "mode_s_fixtures.h"
#include "signals.h"

namespace {

using namespace std::chrono_literals;
using modes_fixtures::airbornePosition;
using modes_fixtures::identification;
using modes_fixtures::velocity;

constexpr uint32_t kIcao = 0x4CA2D6;
constexpr double kKmPerDegree = 12742.0 / 2.0 * std::numbers::pi / 180.0;  // along a meridian

// A tracker on a hand-driven clock.
struct Fixture {
    Aircraft::Date now = Aircraft::Date{} + std::chrono::hours(24 * 365 * 50);
    AircraftTracker tracker{[this] { return now; }};

    void at(double seconds, const ModeS::Bytes& message, float level = 0.1f) {
        now = start
              + std::chrono::duration_cast<Aircraft::Date::duration>(
                  std::chrono::duration<double>(seconds));
        tracker.handle(message, level);
    }
    std::optional<Aircraft> plane(uint32_t icao = kIcao) {
        for (const Aircraft& a : tracker.snapshot().aircraft) {
            if (a.icao == icao) {
                return a;
            }
        }
        return std::nullopt;
    }
    // An even and an odd frame one second apart: a global fix at (lat, lon).
    void fix(double seconds, double lat, double lon) {
        at(seconds, airbornePosition(kIcao, lat, lon, false));
        at(seconds + 1.0, airbornePosition(kIcao, lat, lon, true));
    }

    const Aircraft::Date start = now;
};

TEST(AircraftTracker, BuildsAnAircraftFromASequence) {
    Fixture f;
    f.at(0.0, identification(kIcao, "KLM1023 ", 3), 0.5f);
    f.at(0.5, velocity(kIcao, false, 301, false, 401, true, 10));
    // Flying north-east over the North Sea, one even/odd pair every 2 s, 1 km apart.
    for (int k = 0; k < 5; ++k) {
        const double lat = 52.3 + k * 0.00636;
        const double lon = 4.7 + k * 0.0104;
        f.fix(1.0 + 2.0 * k, lat, lon);
    }
    const auto plane = f.plane();
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->callsign, QStringLiteral("KLM1023"));
    EXPECT_EQ(plane->name(), QStringLiteral("KLM1023"));
    EXPECT_EQ(plane->hex(), QStringLiteral("4CA2D6"));
    EXPECT_EQ(plane->category, 3);
    EXPECT_EQ(plane->altitude, 38000);
    EXPECT_NEAR(*plane->track, std::atan2(300.0, 400.0) * 180.0 / std::numbers::pi, 1e-9);
    EXPECT_DOUBLE_EQ(*plane->groundSpeed, 500.0);
    EXPECT_EQ(plane->verticalRate, -576);
    ASSERT_TRUE(plane->hasPosition());
    EXPECT_NEAR(*plane->latitude, 52.3 + 4 * 0.00636, 1e-4);
    EXPECT_NEAR(*plane->longitude, 4.7 + 4 * 0.0104, 1e-4);
    // The first pair fixes the first point; each later frame moves on (local decoding), and
    // the trail takes every accepted position more than 0.2 km from its last point.
    ASSERT_GE(plane->trail.size(), 5u);
    EXPECT_NEAR(plane->trail.front().lat, 52.3, 1e-4);
    EXPECT_EQ(plane->messages, 12);
    EXPECT_EQ(f.tracker.snapshot().messages, 12);
    EXPECT_FLOAT_EQ(plane->levelDB, 20.0f * std::log10(0.1f));
    EXPECT_EQ(plane->firstSeen, f.start);
}

TEST(AircraftTracker, GlobalFixNeedsAPairWithinTenSeconds) {
    struct Row {
        const char* name;
        double oddAfter;  // seconds after the even frame; negative: no odd frame
        bool placed;
    };
    const Row rows[] = {
        {"even_alone",    -1.0, false},
        {"odd_12s_later", 12.0, false},
        {"odd_10s_later", 10.0, false},
        {"odd_5s_later",  5.0,  true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.at(0.0, airbornePosition(kIcao, 51.5, -0.2, false));
        if (row.oddAfter >= 0.0) {
            f.at(row.oddAfter, airbornePosition(kIcao, 51.5, -0.2, true));
        }
        const auto plane = f.plane();
        ASSERT_TRUE(plane);
        EXPECT_EQ(plane->hasPosition(), row.placed);
        EXPECT_EQ(plane->trail.size(), row.placed ? 1u : 0u);
        EXPECT_EQ(plane->lastPosition.has_value(), row.placed);
        if (row.placed) {
            EXPECT_NEAR(*plane->latitude, 51.5, 1e-4);
            EXPECT_NEAR(*plane->longitude, -0.2, 1e-4);
        }
    }
}

// A fix at t = 0 (51.0 N, 0.0), then frames `northKm` further north `after` seconds later.
TEST(AircraftTracker, RefusesImplausibleJumps) {
    struct Row {
        const char* name;
        double after;
        double northKm;
        bool accepted;
    };
    const Row rows[] = {
  // Local decoding within 30 s; limit 0.35 x 10 + 2 = 5.5 km.
        {"local_5km_in_10s",   10.0, 5.0,  true },
        {"local_7km_in_10s",   10.0, 7.0,  false},
 // Global decoding after 30 s; the pair's second frame comes at 41 s: limit 16.35 km.
        {"global_15km_in_41s", 40.0, 15.0, true },
        {"global_18km_in_41s", 40.0, 18.0, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.fix(-1.0, 51.0, 0.0);
        const double lat = 51.0 + row.northKm / kKmPerDegree;
        f.at(row.after, airbornePosition(kIcao, lat, 0.0, false));
        if (row.after > 30.0) {
            f.at(row.after + 1.0, airbornePosition(kIcao, lat, 0.0, true));
        }
        const auto plane = f.plane();
        ASSERT_TRUE(plane);
        EXPECT_NEAR(*plane->latitude, row.accepted ? lat : 51.0, 1e-4);
        EXPECT_EQ(plane->trail.size(), row.accepted ? 2u : 1u);
        // Half a minute without a fix breaks the trail: no line is drawn across it.
        EXPECT_EQ(plane->trail.back().breakBefore, row.accepted && row.after > 30.0);
        const double fixedAt = row.accepted ? row.after + (row.after > 30.0 ? 1.0 : 0.0) : 0.0;
        EXPECT_EQ(*plane->lastPosition, f.start
                                            + std::chrono::duration_cast<Aircraft::Date::duration>(
                                                std::chrono::duration<double>(fixedAt)));
    }
}

TEST(AircraftTracker, TrailSkipsSmallMovesAndKeepsFourHundred) {
    Fixture f;
    f.fix(0.0, 40.0, 10.0);
    // 0.1 km: the aircraft moves, the trail does not grow.
    const double nearLat = 40.0 + 0.1 / kKmPerDegree;
    f.at(2.0, airbornePosition(kIcao, nearLat, 10.0, true));
    auto plane = f.plane();
    EXPECT_NEAR(*plane->latitude, nearLat, 1e-4);
    EXPECT_EQ(plane->trail.size(), 1u);

    // 400 more points 0.5 km apart, one a second: 401 distinct points in all.
    for (int k = 1; k <= 400; ++k) {
        const double lat = nearLat + k * 0.5 / kKmPerDegree;
        f.at(2.0 + k, airbornePosition(kIcao, lat, 10.0, k % 2 == 1));
    }
    plane = f.plane();
    ASSERT_EQ(plane->trail.size(), Aircraft::kMaxTrail);
    EXPECT_NEAR(plane->trail.front().lat, nearLat + 0.5 / kKmPerDegree, 1e-4);
    EXPECT_NEAR(plane->trail.back().lat, nearLat + 400 * 0.5 / kKmPerDegree, 1e-4);
}

TEST(AircraftTracker, ExpiresAfterSixtySecondsForGood) {
    Fixture f;
    f.at(0.0, identification(kIcao, "EZY85MH "));
    f.at(0.0, identification(0x00FF, "        "));
    f.now = f.start + 59s;
    EXPECT_EQ(f.tracker.snapshot().aircraft.size(), 2u);
    f.now = f.start + 60s;  // last heard exactly 60 s ago: gone
    EXPECT_EQ(f.tracker.snapshot().aircraft.size(), 0u);
    EXPECT_EQ(f.tracker.snapshot().messages, 2);

    f.at(61.0, identification(kIcao, "        "));
    const auto again = f.plane();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->firstSeen, f.start + 61s);
    EXPECT_FALSE(again->callsign) << "a new record, not the old one";
    EXPECT_EQ(again->messages, 1);
}

// Stopped and started again, every aircraft comes back the same way, whenever the first snapshot
// after the start is taken: within a minute each keeps its record and its count, and its trail
// breaks across the stop; after longer each is a new record, as an aircraft unheard for a minute
// is while watching.
TEST(AircraftTracker, AfterAStopEveryAircraftComesBackAlike) {
    struct Row {
        const char* name;
        double stoppedS;
        bool kept;
    };
    const Row rows[] = {
        {"stopped 15 s",  15.0,  true },
        {"stopped 5 min", 300.0, false},
    };
    constexpr uint32_t kOther = 0x40621D;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        f.tracker.setFeed([](float*, size_t) { return false; });  // the test hands the messages
        std::map<uint32_t, int> sent;
        // Northbound at 0.25 km/s (900 km/h), even and odd frames by turns.
        const auto fly = [&](uint32_t icao, double second) {
            const double lat = (icao == kIcao ? 52.0 : 52.5) + 0.25 * second / kKmPerDegree;
            f.at(second, airbornePosition(icao, lat, 0.0, sent[icao] % 2 == 1));
            sent[icao] += 1;
        };
        f.tracker.start();
        for (int k = 0; k < 10; ++k) {
            fly(kIcao, k);
            fly(kOther, k + 0.5);
        }
        f.tracker.stop();
        const double restart = 10.0 + row.stoppedS;
        f.now = f.start
                + std::chrono::duration_cast<Aircraft::Date::duration>(
                    std::chrono::duration<double>(restart));
        const Aircraft::Date restarted = f.now;
        f.tracker.start();
        fly(kOther, restart + 0.2);  // heard before any snapshot
        (void)f.tracker.snapshot();
        fly(kIcao, restart + 0.4);  // heard after one
        for (int k = 1; k < 6; ++k) {
            fly(kIcao, restart + k);
            fly(kOther, restart + k + 0.5);
        }
        f.tracker.stop();

        for (uint32_t icao : {kIcao, kOther}) {
            SCOPED_TRACE(icao);
            const auto plane = f.plane(icao);
            ASSERT_TRUE(plane);
            EXPECT_EQ(plane->messages, row.kept ? 16 : 6);
            EXPECT_EQ(plane->firstSeen < restarted, row.kept);
            const auto breaks = std::count_if(plane->trail.begin(), plane->trail.end(),
                                              [](const auto& c) { return c.breakBefore; });
            EXPECT_EQ(breaks, row.kept ? 1 : 0);
            if (row.kept) {
                // The break stands at the first point fixed after the start.
                const auto first = std::find_if(plane->trail.begin(), plane->trail.end(),
                                                [](const auto& c) { return c.breakBefore; });
                EXPECT_GT(first->lat,
                          (icao == kIcao ? 52.0 : 52.5) + 0.25 * restart / kKmPerDegree - 0.01);
                EXPECT_GE(first - plane->trail.begin(), 2);
            }
        }
    }
}

TEST(AircraftTracker, FieldRules) {
    Fixture f;
    // An empty call sign never replaces or sets one.
    f.at(0.0, identification(0xFF, "########"));
    auto plane = f.plane(0xFF);
    EXPECT_FALSE(plane->callsign);
    EXPECT_EQ(plane->name(), QStringLiteral("0000FF"));

    // A velocity without a rate clears the known one.
    f.at(1.0, velocity(0xFF, false, 11, false, 11, false, 5));
    EXPECT_EQ(f.plane(0xFF)->verticalRate, 256);
    f.at(2.0, velocity(0xFF, false, 11, false, 11, false, 0));
    EXPECT_FALSE(f.plane(0xFF)->verticalRate);

    // An altitude-less position keeps the old altitude.
    f.at(3.0, airbornePosition(0xFF, 10.0, 10.0, false, 0xC38));
    f.at(4.0, airbornePosition(0xFF, 10.0, 10.0, true, 0xC28));
    EXPECT_EQ(f.plane(0xFF)->altitude, 38000);

    // Level 0 reads -180 dB.
    f.at(5.0, identification(0xFF, "AB1     "), 0.0f);
    EXPECT_FLOAT_EQ(f.plane(0xFF)->levelDB, -180.0f);

    // Undecodable messages are not counted.
    const int before = f.tracker.snapshot().messages;
    f.tracker.handle(ModeS::Bytes(13, 0x8D), 1.0f);
    ModeS::Bytes df11 = identification(0xFF, "AB1     ");
    df11[0] = 0x58;
    f.tracker.handle(df11, 1.0f);
    EXPECT_EQ(f.tracker.snapshot().messages, before);
    EXPECT_EQ(f.plane(0xFF)->messages, 6);
}

TEST(AircraftTracker, Distance) {
    struct Row {
        double lat1, lon1, lat2, lon2, km;
    };
    const Row rows[] = {
        {0.0,  0.0,   0.0,   0.0,    0.0                             },
        {0.0,  0.0,   1.0,   0.0,    kKmPerDegree                    },
        {0.0,  179.5, 0.0,   -179.5, kKmPerDegree                    },
        {90.0, 0.0,   -90.0, 0.0,    12742.0 * std::numbers::pi / 2.0},
    };
    for (const Row& row : rows) {
        EXPECT_NEAR(AircraftTracker::distanceKm(row.lat1, row.lon1, row.lat2, row.lon2), row.km,
                    1e-6);
    }
}

// The thread reads 10 ms blocks through the feed, runs the detector, and is named "ADS-B".
TEST(AircraftTracker, ThreadDecodesBurstsFromItsFeed) {
    Fixture f;
    const auto message = identification(kIcao, "SNDRLX1 ");
    std::vector<float> iq(AircraftTracker::kBlockFloats * 3, 0.0f);
    for (size_t pos : {1000u, 70000u, 130000u}) {
        sondrelix::signals::addModesBurstIq(iq, pos, message.data(), message.size(), 0.4f);
    }
    std::atomic<size_t> served{0};
    std::atomic<bool> named{false};
    f.tracker.setFeed([&](float* dst, size_t count) {
        char name[16] = {};
        pthread_getname_np(pthread_self(), name, sizeof name);
        named = std::string(name) == "ADS-B";
        const size_t at = served.load();
        if (at + count > iq.size()) {
            return false;
        }
        std::copy_n(iq.begin() + static_cast<std::ptrdiff_t>(at), count, dst);
        served = at + count;
        return true;
    });
    f.tracker.start();
    EXPECT_TRUE(f.tracker.isRunning());
    f.tracker.start();  // already running: nothing
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (f.tracker.snapshot().messages < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(5ms);
    }
    f.tracker.stop();
    f.tracker.stop();
    EXPECT_FALSE(f.tracker.isRunning());
    EXPECT_TRUE(named);
    const auto plane = f.plane();
    ASSERT_TRUE(plane);
    EXPECT_EQ(plane->callsign, QStringLiteral("SNDRLX1"));
    EXPECT_EQ(plane->messages, 3);
    EXPECT_NEAR(plane->levelDB, 20.0f * std::log10(0.4f), 0.01f);
    EXPECT_EQ(f.tracker.demodulator().good(), 3u);
}

TEST(AircraftTracker, StartWithoutFeedDoesNothing) {
    AircraftTracker tracker;
    tracker.start();
    EXPECT_FALSE(tracker.isRunning());
    tracker.stop();
}

}  // namespace

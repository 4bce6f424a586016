// SPDX-License-Identifier: MIT
#pragma once

// Activity logs for tests, grabs and benchmarks, deterministic for a seed.
//
// feedActivityFixture() runs a simulated week of sweeps through the real ActivityLog::record: a
// daytime tower and approach, marine channel 16, PMR in the evenings, a 2 m repeater, a 20 kHz
// digital network, business channels, 12 named FM stations and two watched channels, with 1 to 4
// radios per channel (fixed and mobile), so transmitters are learned.
//
// denseActivity() builds a heavy stored log directly (many channels, a week of transmissions
// every 30 s on the busiest, a full transmitter book), without the log's pruning.

#include <cstdint>
#include <memory>
#include <optional>

#include <QString>

#include "core/scanner/activity_file.h"
#include "core/scanner/activity_log.h"

namespace activityfixture {

// Monday 2026-03-02 00:00 UTC: the first sweep of every simulated week.
Timestamp start();

// Which band the simulated scanner hears.
enum class Scene {
    // The channels above, 12 named FM stations from 88.3 MHz up.
    standard,
    // What the emulated receiver's demo scene (testing/scenes/demo.scene) transmits: its FM
    // stations under their RDS names and its voice channels, five of them busy, so a log made
    // with it matches what the program hears on the emulated receiver.
    demo,
};

struct Options {
    int weeks = 1;
    std::uint32_t seed = 1;
    double sweepSeconds = 20;
    Scene scene = Scene::standard;
    // The first sweep's time; start() when absent.
    std::optional<Timestamp> from;
};

// The log the fixture feeds: its clock is the returned time source, its zone UTC.
struct FixtureLog {
    std::shared_ptr<Timestamp> now;
    std::unique_ptr<ActivityLog> log;
    int alerts = 0;  // notifications the watched channels raised
};

// A log at `path` (created when missing) fed with the simulation; its clock ends at the last
// sweep. The log is saved once at the end.
std::unique_ptr<FixtureLog> feedActivityFixture(const QString& path, const Options& options);

// A heavy stored log: `channels` channels over the band plan, the busiest transmitting every 30 s
// for a week before `end`, the others less; `transmitters` fingerprints.
ActivityStored denseActivity(int channels, int transmitters, Timestamp end, std::uint32_t seed);

}  // namespace activityfixture

// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <span>
#include <thread>
#include <unordered_map>
#include <vector>

#include <QString>

#include "core/signal/mode_s_demodulator.h"

struct td_ring;

// One aircraft as the tracker knows it. Identity is the ICAO address.
struct Aircraft {
    using Date = std::chrono::system_clock::time_point;

    struct Coordinate {
        double lat = 0.0;  // degrees
        double lon = 0.0;  // degrees
        // Nothing was heard of the aircraft between the point before and this one (no fix for
        // more than 30 s, or the tracker was stopped): the trail breaks here instead of drawing
        // a straight line across the time nobody watched.
        bool breakBefore = false;
        bool operator==(const Coordinate&) const = default;
    };

    // One CPR frame and when it arrived.
    struct Frame {
        int lat = 0;
        int lon = 0;
        Date at;
    };

    uint32_t icao = 0;                  // 24-bit address
    std::optional<QString> callsign;    // present once a non-empty identification arrived
    int category = 0;                   // emitter category of the last identification
    std::optional<int> altitude;        // feet, barometric
    std::optional<double> groundSpeed;  // knots
    std::optional<double> track;        // degrees clockwise from north, [0, 360)
    std::optional<int> verticalRate;    // feet per minute, positive climbing
    std::optional<double> latitude;     // degrees
    std::optional<double> longitude;    // degrees
    std::vector<Coordinate> trail;      // accepted positions, oldest first, at most 400
    Date firstSeen;
    Date lastSeen;
    std::optional<Date> lastPosition;  // when the position was last accepted
    int messages = 0;
    float levelDB = -100.0f;  // last message, dB relative to full scale
    std::optional<Frame> even;
    std::optional<Frame> odd;

    static constexpr size_t kMaxTrail = 400;

    QString hex() const;   // six upper-case hexadecimal digits
    QString name() const;  // the call sign when known and not empty, else hex()
    bool hasPosition() const { return latitude.has_value() && longitude.has_value(); }

    // Records compare on address, last heard, call sign and latitude only.
    bool operator==(const Aircraft& other) const {
        return icao == other.icao && lastSeen == other.lastSeen && callsign == other.callsign
               && latitude == other.latitude;
    }
};

// Watches 1090 MHz: its thread "ADS-B" reads 10 ms blocks of I/Q at 6 MS/s, runs the Mode S
// detector over them and keeps one Aircraft per address, with positions from CPR frames tested
// for plausibility and a trail. start(), stop() and snapshot() are for the owner's (main)
// thread; handle() runs on the "ADS-B" thread (or a test's), and the table is shared under one
// lock.
class AircraftTracker {
public:
    using Clock = std::function<Aircraft::Date()>;
    // Copies exactly `count` floats of interleaved I/Q into dst and returns true, or copies
    // nothing and returns false when that much is not waiting yet.
    using Feed = std::function<bool(float* dst, size_t count)>;

    struct Snapshot {
        std::vector<Aircraft> aircraft;  // unsorted
        int messages = 0;
    };

    static constexpr double kFrequencyHz = 1'090'000'000.0;
    static constexpr double kSampleRate = ModeSDemodulator::kSampleRate;
    static constexpr size_t kBlockFloats = 120'000;  // 60,000 pairs: 10 ms at 6 MS/s
    // The thread's nap while less than a block is waiting. A block takes 10 ms to arrive, so a
    // shorter nap mostly wakes the thread to find the ring still short: at 2 ms it woke some 480
    // times a second (the aircraft watch on the demo scene: the thread at 2.2 % of a core with
    // 2 ms naps, 1.6 % with 10 ms). The engine's ring holds seconds of signal.
    static constexpr auto kIdleSleep = std::chrono::milliseconds(10);
    static constexpr auto kExpiry = std::chrono::seconds(60);

    // clock: the time stamped on messages and used for expiry; the system clock when empty.
    explicit AircraftTracker(Clock clock = {});
    ~AircraftTracker();
    AircraftTracker(const AircraftTracker&) = delete;
    AircraftTracker& operator=(const AircraftTracker&) = delete;

    // Where the thread reads its I/Q: the engine's sample ring, or any feed. Only while stopped.
    void setRing(td_ring* ring);
    void setFeed(Feed feed);

    // Starts the "ADS-B" thread; nothing when it runs already or no feed was set. Aircraft heard
    // before keep their records while they have not expired (below): a trail goes on from its
    // last point with a break, as over any time nothing was heard.
    void start();
    // Stops the thread and waits for it; nothing when there is none.
    void stop();
    bool isRunning() const { return m_thread.joinable(); }

    // The aircraft heard within the last 60 s; older ones are dropped for good. An aircraft
    // unheard for 60 s is gone whether or not a snapshot was taken meanwhile (the tracker may have
    // been stopped): heard again, it starts as a new record.
    Snapshot snapshot();

    // Great-circle distance (haversine, Earth diameter 12,742 km).
    static double distanceKm(double lat1, double lon1, double lat2, double lon2);

    // One detector message (14 bytes) with its linear level. A message that does not decode is
    // ignored and not counted.
    void handle(std::span<const uint8_t> message, float level);

    const ModeSDemodulator& demodulator() const { return m_demod; }

private:
    void run();
    void locate(Aircraft& plane, bool odd, int lat, int lon, Aircraft::Date now);

    Clock m_clock;
    Feed m_feed;
    std::mutex m_lock;  // guards m_planes, m_messages and m_watchStart
    std::thread m_thread;
    std::atomic<bool> m_running{false};
    ModeSDemodulator m_demod;  // used by the "ADS-B" thread only
    std::unordered_map<uint32_t, Aircraft> m_planes;
    int m_messages = 0;
    // When the tracker last started watching: a fix from before it lies across a stop.
    Aircraft::Date m_watchStart{};
};

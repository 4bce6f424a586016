// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>
#include <span>
#include <vector>

// The colour range of the remote waterfall and the throttle of the published spectrum. Each
// accepted row moves the floor a tenth of the way towards 6 dB below the row's median (the upper
// middle value for an even count); the ceiling sits 60 dB above the floor. Rows are published at
// most once per interval, while every row still reaches the waterfall.
class SpectrumFollower {
public:
    using Clock = std::chrono::steady_clock;

    explicit SpectrumFollower(std::chrono::milliseconds interval = std::chrono::milliseconds(50))
        : m_interval(interval) {}

    // Follows the floor with one row (non-empty) and tells whether to publish it now.
    bool accept(std::span<const float> levels, Clock::time_point now);

    float floorDb() const { return m_floorDb; }
    float ceilDb() const { return m_ceilDb; }

    static float median(std::span<const float> levels, std::vector<float>& scratch);

private:
    std::chrono::milliseconds m_interval;
    std::optional<Clock::time_point> m_lastPublished;
    float m_floorDb = -105.0f;
    float m_ceilDb = -35.0f;
    std::vector<float> m_scratch;
};

// The received data rate: bytes counted as they arrive, turned into kbit/s once at least
// `interval` has passed since the last figure.
class RateMeter {
public:
    using Clock = std::chrono::steady_clock;

    RateMeter(std::chrono::milliseconds interval, Clock::time_point start)
        : m_interval(interval), m_since(start) {}

    // Counts a chunk; the rate in kbit/s when one is due.
    std::optional<double> add(size_t bytes, Clock::time_point now);

private:
    std::chrono::milliseconds m_interval;
    Clock::time_point m_since;
    double m_bytes = 0.0;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <span>

#include "core/signal/mode_s.h"

struct msid_modes;

// Owns one Mode S detector and hands every good extended squitter (14 bytes, parity checked,
// at most one bit repaired, downlink format 17 or 18) with its linear preamble level to
// onMessage, synchronously on the thread that calls process(). Input at 6,000,000 samples/s
// only. Used by one thread at a time; set onMessage before the first process().
class ModeSDemodulator {
public:
    using MessageHandler = std::function<void(const ModeS::Bytes& message, float level)>;
    static constexpr double kSampleRate = 6'000'000.0;

    ModeSDemodulator();
    ~ModeSDemodulator();
    ModeSDemodulator(const ModeSDemodulator&) = delete;
    ModeSDemodulator& operator=(const ModeSDemodulator&) = delete;

    MessageHandler onMessage;

    // Interleaved I/Q pairs. Does nothing when the detector could not be made.
    void process(const float* iq, size_t pairs);
    // Magnitudes.
    void process(std::span<const float> magnitudes);

    uint64_t preambles() const;
    uint64_t good() const;

private:
    static void deliver(const uint8_t* message, void* user, float level);

    msid_modes* m_detector = nullptr;
};

// SPDX-License-Identifier: MIT
// The baseband multiplex of an FM broadcast station as it would leave the studio: programme
// audio with 50 us pre-emphasis as L+R, L-R on a 38 kHz suppressed carrier, the 19 kHz pilot and
// RDS on 57 kHz, in hertz of deviation at 228,000 samples per second. At that rate the pilot is
// exactly 12 samples, the RDS carrier 4 and one RDS bit 192, so every subcarrier comes from a
// short table and any moment of the multiplex costs the same to make.
#ifndef SONDRELIX_TESTING_BROADCAST_MULTIPLEX_H
#define SONDRELIX_TESTING_BROADCAST_MULTIPLEX_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "programme_audio.h"
#include "signals.h"

namespace sondrelix::signals {

struct BroadcastProgramme {
    ProgrammeStyle style = ProgrammeStyle::music;
    uint64_t seed = 1;
    bool stereo = true;
    double deviationHz = 75'000.0;  // peak deviation of the whole multiplex
    double audioShare = 0.86;       // of the deviation, for L+R and L-R together
    double pilotDeviationHz = 6'750.0;
    double preemphasisTauS = 50e-6;
    bool rds = true;
    double rdsDeviationHz = 3'000.0;
    RdsStation station;
};

class BroadcastMultiplex {
public:
    static constexpr double kRateHz = 228'000.0;
    static constexpr double kAudioRateHz = kRateHz / 5;

    explicit BroadcastMultiplex(BroadcastProgramme programme);

    // Writes multiplex samples first .. first + n - 1 (sample 0 at time 0) in hertz of
    // deviation. Rendering on from the previous call is the cheap path; another `first` seeks
    // (the programme goes on from there, RDS restarts at the next group).
    void render(uint64_t first, float* hz, size_t n);

    const BroadcastProgramme& programme() const { return m_programme; }

private:
    static constexpr size_t kTaps = 16;  // per phase of the x5 interpolator

    void reset(uint64_t first);
    void ensureAudio(int64_t lastIndex);
    float nextRdsLevel(uint64_t bit);
    // The x5 interpolator's mono and side sums for samples first .. first + n - 1.
    void interpolate(uint64_t first, size_t n);

    BroadcastProgramme m_programme;
    ProgrammeAudio m_audio;
    RdsEncoder m_encoder;
    std::array<std::array<float, kTaps>, 5> m_phases{};  // taps, newest sample first
    std::vector<float> m_mono, m_side;  // audio at 45.6 kHz from index m_audioStart
    std::vector<float> m_left, m_right;
    std::vector<float> m_sumMono, m_sumSide;  // interpolate()'s sums for the block in hand
    int64_t m_audioStart = 0;
    double m_emphX[2] = {0, 0}, m_emphY[2] = {0, 0};
    double m_b0 = 1, m_b1 = 0, m_a1 = 0;
    std::vector<uint8_t> m_bits;  // RDS bits not yet sent
    size_t m_bitPos = 0;
    uint64_t m_bit = 0;  // RDS bit being sent
    float m_level = 1.0f;
    uint64_t m_next = 0;
    bool m_started = false;
};

}  // namespace sondrelix::signals

#endif  // SONDRELIX_TESTING_BROADCAST_MULTIPLEX_H

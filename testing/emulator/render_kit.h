// SPDX-License-Identifier: MIT
// Pieces the scene's signal sources share to render at the receiver's rate cheaply: a sine table
// for oscillators, a record of where the previous block ended, and a buffer of a slower
// message signal read with linear interpolation. Internal to the emulator.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace msiemu::kit {

// e^(j 2 pi k / 2^12): an oscillator whose phase is a 32-bit fraction of a turn reads entry
// phase >> 20. Truncating the phase to 12 bits puts its spurs about 72 dB below the carrier,
// under the noise of any scene; the 32 KB table stays in the first-level cache, where a 128 KB
// one cost a third more time per sample next to the bus and the driver.
constexpr int kSineBits = 12;
const std::complex<float>* sineTable();
// Phase step (fraction of a turn in 32 bits) of frequency hz at rate sps; negative frequencies
// wrap round as they should.
inline uint32_t phaseStep(double hz, double sps) {
    return static_cast<uint32_t>(static_cast<int64_t>(std::llround(hz / sps * 4294967296.0)));
}
// Phase of frequency hz at time t seconds.
inline uint32_t phaseAt(double hz, double t) {
    const double cycles = hz * t;
    return static_cast<uint32_t>(
        static_cast<uint64_t>(std::llround((cycles - std::floor(cycles)) * 4294967296.0)));
}

// Consecutive blocks of one stream continue sample for sample; a new stream, a retune or another
// rate starts afresh. Sample indices count from time 0 at the block's rate.
class BlockClock {
public:
    // Returns true when the block follows the previous one; `first` is its first sample index.
    bool follow(double t0, double sps, double tunedHz, size_t n, int64_t* first) {
        const bool next = m_valid && sps == m_sps && tunedHz == m_tunedHz
                          && std::fabs(t0 * sps - static_cast<double>(m_next)) < 0.5;
        if (!next) {
            m_next = std::llround(t0 * sps);
        }
        *first = m_next;
        m_next += static_cast<int64_t>(n);
        m_valid = true;
        m_sps = sps;
        m_tunedHz = tunedHz;
        return next;
    }

private:
    bool m_valid = false;
    double m_sps = 0.0, m_tunedHz = 0.0;
    int64_t m_next = 0;
};

// Samples first .. first + n - 1 of a message signal (sample 0 at time 0).
using MessageFn = std::function<void(uint64_t first, float* out, size_t n)>;

// A message made at rateHz, read `factor` times faster through a low-pass filter that keeps
// passHz and below and takes stopHz and above (of the slow rate's band) down by 80 dB. The
// oscillators read a message linearly between its samples, which leaves images of the message
// around every multiple of its rate: RDS lines 171 kHz either side of a station made at
// 228 kHz, a voice's sidebands 21 to 27 kHz from an AM carrier made at 24 kHz. Between the
// filtered samples, `factor` times closer, what linear reading leaves lies `factor` times
// further out and far weaker. Sample j of the result is at time j / (factor x rateHz). The slow
// message is asked for its samples in order, as a MessageBuffer asks; a jump seeks it.
MessageFn upsampled(double rateHz, int factor, double passHz, double stopHz, MessageFn slow);

// A window on a message signal at its own rate, filled on demand and read by fractional index.
class MessageBuffer {
public:
    MessageBuffer(double rateHz, MessageFn fill) : m_rate(rateHz), m_fill(std::move(fill)) {}
    double rate() const { return m_rate; }
    // Makes samples first .. last readable and returns a pointer to sample `first`.
    const float* window(uint64_t first, uint64_t last);

private:
    double m_rate;
    MessageFn m_fill;
    std::vector<float> m_samples;
    uint64_t m_start = 0;
};

}  // namespace msiemu::kit

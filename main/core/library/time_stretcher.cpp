// SPDX-License-Identifier: MIT
#include "core/library/time_stretcher.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

// 20 ms frames hold a few periods of the lowest voice; a search of +-5 ms covers a full period
// down to 200 Hz, enough to keep the pitch of speech and tones. At 48 kHz: 960-sample frames,
// 481 candidate offsets of 480 products each; one second of output at 2x takes 17 ms of one core
// (bench_time_stretcher), 0.3 ms at 1x where no search is needed.
constexpr double kFrameSeconds = 0.02;
constexpr double kToleranceSeconds = 0.005;

}  // namespace

TimeStretcher::TimeStretcher(double sampleRate) {
    const double rate = std::isfinite(sampleRate) && sampleRate > 0 ? sampleRate : 48'000.0;
    m_frame = std::max(64, static_cast<int>(std::lround(rate * kFrameSeconds / 2.0)) * 2);
    m_frame = std::min(m_frame, 1 << 16);
    m_hop = m_frame / 2;
    m_tolerance =
        std::max(1, static_cast<int>(std::lround(m_frame * kToleranceSeconds / kFrameSeconds)));
    m_window.resize(static_cast<std::size_t>(m_frame));
    // Periodic Hann: windows half a frame apart add up to exactly 1.
    for (int i = 0; i < m_frame; ++i) {
        m_window[static_cast<std::size_t>(i)] =
            static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / m_frame));
    }
    // Enough for a frame at the largest hop plus the search on both sides, several times over,
    // so the feeder can stay well ahead.
    m_in.resize(static_cast<std::size_t>(8 * m_frame + 4 * m_tolerance));
    m_overlap.resize(static_cast<std::size_t>(m_frame));
    m_ready.resize(static_cast<std::size_t>(m_hop));
    reset();
}

void TimeStretcher::reset() {
    m_inCount = 0;
    m_base = 0;
    m_finished = false;
    // A silent frame half a frame before the start: its tail and the first real frame's head
    // add up to the input, so the sound starts at full level instead of fading in.
    m_nominal = -m_hop;
    m_natural = 0;
    m_first = true;
    std::fill(m_overlap.begin(), m_overlap.end(), 0.0f);
    m_readyAt = 0;
    m_readyCount = 0;
}

std::size_t TimeStretcher::inputSpace() const {
    return m_finished ? 0 : m_in.size() - m_inCount;
}

std::size_t TimeStretcher::push(const float* samples, std::size_t count) {
    const std::size_t n = std::min(count, inputSpace());
    if (n > 0) {
        std::memcpy(m_in.data() + m_inCount, samples, n * sizeof(float));
        m_inCount += n;
    }
    return n;
}

void TimeStretcher::finish() {
    m_finished = true;
}

float TimeStretcher::input(std::int64_t position) const {
    const std::int64_t at = position - m_base;
    if (at < 0 || at >= static_cast<std::int64_t>(m_inCount)) {
        return 0.0f;
    }
    return m_in[static_cast<std::size_t>(at)];
}

std::size_t TimeStretcher::render(float* out, std::size_t frames, double rate) {
    if (!std::isfinite(rate)) {
        rate = 1.0;
    }
    rate = std::clamp(rate, kMinRate, kMaxRate);
    std::size_t written = 0;
    while (written < frames) {
        if (m_readyCount == 0 && !step(rate)) {
            break;
        }
        const std::size_t n =
            std::min<std::size_t>(frames - written, static_cast<std::size_t>(m_readyCount));
        std::memcpy(out + written, m_ready.data() + m_readyAt, n * sizeof(float));
        m_readyAt += static_cast<int>(n);
        m_readyCount -= static_cast<int>(n);
        written += n;
    }
    return written;
}

bool TimeStretcher::step(double rate) {
    const auto nominal = static_cast<std::int64_t>(std::floor(m_nominal));
    const std::int64_t end = m_base + static_cast<std::int64_t>(m_inCount);
    // Everything a frame may read: the candidates around its nominal place and the template.
    const std::int64_t needed = std::max(nominal + m_tolerance + m_frame, m_natural + m_hop);
    if (needed > end && !m_finished) {
        return false;
    }

    std::int64_t chosen = nominal;
    if (!m_first && nominal != m_natural) {
        // The candidate whose first half best matches (normalised correlation) the half frame
        // that would have followed the previous frame; the nominal place wins ties.
        double best = -1e300;
        const std::int64_t lowest = std::max(m_base, nominal - m_tolerance);
        const bool held =
            m_natural >= m_base && m_natural + m_hop <= end && nominal + m_tolerance + m_hop <= end;
        for (std::int64_t candidate = lowest; candidate <= nominal + m_tolerance; ++candidate) {
            double dot = 0.0;
            double energy = 1e-12;
            if (held) {
                // Everything is in the buffer (always, until the input's end): plain arrays
                // the compiler vectorises, several times faster than the checked reads.
                const float* __restrict a = m_in.data() + (m_natural - m_base);
                const float* __restrict b = m_in.data() + (candidate - m_base);
                // Eight partial sums the compiler can keep in one vector register (float
                // addition is not reassociated for us).
                float dotLanes[8] = {};
                float energyLanes[8] = {};
                int i = 0;
                for (; i + 8 <= m_hop; i += 8) {
                    for (int k = 0; k < 8; ++k) {
                        dotLanes[k] += a[i + k] * b[i + k];
                        energyLanes[k] += b[i + k] * b[i + k];
                    }
                }
                float dotF = 0.0f;
                float energyF = 0.0f;
                for (int k = 0; k < 8; ++k) {
                    dotF += dotLanes[k];
                    energyF += energyLanes[k];
                }
                for (; i < m_hop; ++i) {
                    dotF += a[i] * b[i];
                    energyF += b[i] * b[i];
                }
                dot = dotF;
                energy += energyF;
            } else {
                for (int i = 0; i < m_hop; ++i) {
                    const float a = input(m_natural + i);
                    const float b = input(candidate + i);
                    dot += static_cast<double>(a) * b;
                    energy += static_cast<double>(b) * b;
                }
            }
            const double score = dot / std::sqrt(energy);
            if (score > best + 1e-9
                || (std::abs(score - best) <= 1e-9
                    && std::llabs(candidate - nominal) < std::llabs(chosen - nominal))) {
                best = score;
                chosen = candidate;
            }
        }
    }

    for (int i = 0; i < m_frame; ++i) {
        m_overlap[static_cast<std::size_t>(i)] +=
            m_window[static_cast<std::size_t>(i)] * input(chosen + i);
    }
    std::memcpy(m_ready.data(), m_overlap.data(), static_cast<std::size_t>(m_hop) * sizeof(float));
    std::memmove(m_overlap.data(), m_overlap.data() + m_hop,
                 static_cast<std::size_t>(m_frame - m_hop) * sizeof(float));
    std::fill(m_overlap.begin() + (m_frame - m_hop), m_overlap.end(), 0.0f);
    m_readyAt = 0;
    m_readyCount = m_hop;

    m_natural = chosen + m_hop;
    if (m_first) {
        // Nothing of the silent frame is output; the first real frame sits at 0 at any rate.
        m_first = false;
        m_readyCount = 0;
        m_nominal += m_hop;
    } else {
        m_nominal += m_hop * rate;
    }
    compact();
    return true;
}

void TimeStretcher::compact() {
    // Keep what the next frame may still read: its search window and its template.
    const std::int64_t keepFrom =
        std::min(static_cast<std::int64_t>(std::floor(m_nominal)) - m_tolerance, m_natural);
    const std::int64_t drop =
        std::min<std::int64_t>(keepFrom - m_base, static_cast<std::int64_t>(m_inCount));
    if (drop <= 0) {
        return;
    }
    const auto n = static_cast<std::size_t>(drop);
    std::memmove(m_in.data(), m_in.data() + n, (m_inCount - n) * sizeof(float));
    m_inCount -= n;
    m_base += drop;
}

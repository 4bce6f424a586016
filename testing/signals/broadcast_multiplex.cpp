// SPDX-License-Identifier: MIT
#include "broadcast_multiplex.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace sondrelix::signals {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kUp = 5;                  // 45.6 kHz audio to the 228 kHz multiplex
constexpr size_t kPilotPeriod = 12;     // samples of one 19 kHz cycle
constexpr size_t kRdsBitSamples = 192;  // 228,000 / 1,187.5
constexpr double kAudioGain = 0.6;      // headroom for the pre-emphasis lift
constexpr double kAudioTopHz = 15'000.0;

struct Tables {
    std::array<float, kPilotPeriod> pilot{};       // sin of the pilot phase
    std::array<float, kPilotPeriod> stereo{};      // sin of twice the pilot phase (38 kHz)
    std::array<float, kRdsBitSamples> rdsShape{};  // biphase symbol times the 57 kHz carrier
    Tables() {
        for (size_t j = 0; j < kPilotPeriod; ++j) {
            pilot[j] = static_cast<float>(std::sin(2 * kPi * static_cast<double>(j) / 12.0));
            stereo[j] = static_cast<float>(std::sin(4 * kPi * static_cast<double>(j) / 12.0));
        }
        for (size_t j = 0; j < kRdsBitSamples; ++j) {
            // 57 kHz at 228 kHz is a quarter turn a sample, locked to three times the pilot.
            const double carrier = std::sin(kPi * static_cast<double>(j) / 2.0);
            const double symbol = std::sin(2 * kPi * static_cast<double>(j) / 192.0);
            rdsShape[j] = static_cast<float>(carrier * symbol);
        }
    }
};

const Tables& tables() {
    static const Tables t;
    return t;
}

}  // namespace

BroadcastMultiplex::BroadcastMultiplex(BroadcastProgramme programme)
    : m_programme(std::move(programme)),
      m_audio(m_programme.style, kAudioRateHz, kAudioTopHz, m_programme.seed),
      m_encoder(m_programme.station) {
    // x5 interpolator: windowed sinc (Blackman), 80 taps, cut-off half way between the top of
    // the audio and its first image (15 and 30.6 kHz).
    constexpr size_t n = kTaps * kUp;
    const double fc = 0.5 * (kAudioTopHz + kAudioRateHz - kAudioTopHz) / kRateHz;
    std::array<double, n> h{};
    double sum = 0.0;
    for (size_t k = 0; k < n; ++k) {
        const double x = static_cast<double>(k) - (n - 1) / 2.0;
        const double sinc = x == 0.0 ? 2 * fc : std::sin(2 * kPi * fc * x) / (kPi * x);
        const double w = 0.42 - 0.5 * std::cos(2 * kPi * static_cast<double>(k) / (n - 1))
                         + 0.08 * std::cos(4 * kPi * static_cast<double>(k) / (n - 1));
        h[k] = sinc * w;
        sum += h[k];
    }
    for (size_t p = 0; p < kUp; ++p) {
        for (size_t q = 0; q < kTaps; ++q) {
            m_phases[p][q] = static_cast<float>(kUp * h[p + kUp * (kTaps - 1 - q)] / sum);
        }
    }
    // Pre-emphasis 1 + s tau, with the lift levelling off above the audio band (a pole at
    // 20 kHz), by the bilinear transform at the audio rate.
    if (m_programme.preemphasisTauS > 0.0) {
        const double k = 2.0 * kAudioRateHz;
        const double t1 = m_programme.preemphasisTauS;
        const double t2 = 1.0 / (2 * kPi * 20'000.0);
        m_b0 = (1 + k * t1) / (1 + k * t2);
        m_b1 = (1 - k * t1) / (1 + k * t2);
        m_a1 = (1 - k * t2) / (1 + k * t2);
    }
}

void BroadcastMultiplex::reset(uint64_t first) {
    m_started = true;
    m_next = first;
    m_audioStart = static_cast<int64_t>(first / kUp) - static_cast<int64_t>(kTaps - 1);
    m_mono.clear();
    m_side.clear();
    m_emphX[0] = m_emphX[1] = m_emphY[0] = m_emphY[1] = 0.0;
    m_bits.clear();
    m_bitPos = 0;
    m_bit = first / kRdsBitSamples;
    m_level = 1.0f;
}

void BroadcastMultiplex::ensureAudio(int64_t lastIndex) {
    const int64_t next = m_audioStart + static_cast<int64_t>(m_mono.size());
    if (lastIndex < next) {
        return;
    }
    const auto count = static_cast<size_t>(std::max<int64_t>(lastIndex - next + 1, 256));
    m_left.assign(count, 0.0f);
    m_right.assign(count, 0.0f);
    const size_t silent = next < 0 ? std::min(count, static_cast<size_t>(-next)) : 0;
    if (silent < count) {
        m_audio.render(static_cast<uint64_t>(std::max<int64_t>(next, 0)), m_left.data() + silent,
                       m_right.data() + silent, count - silent);
    }
    const bool emphasis = m_programme.preemphasisTauS > 0.0;
    for (size_t i = 0; i < count; ++i) {
        double ch[2] = {m_left[i] * kAudioGain, m_right[i] * kAudioGain};
        for (int c = 0; c < 2; ++c) {
            if (emphasis) {
                const double y = m_b0 * ch[c] + m_b1 * m_emphX[c] - m_a1 * m_emphY[c];
                m_emphX[c] = ch[c];
                m_emphY[c] = y;
                ch[c] = y;
            }
            ch[c] = std::clamp(ch[c], -1.0, 1.0);
        }
        const bool stereo = m_programme.stereo;
        m_mono.push_back(static_cast<float>(0.5 * (ch[0] + ch[1])));
        m_side.push_back(stereo ? static_cast<float>(0.5 * (ch[0] - ch[1])) : 0.0f);
    }
}

float BroadcastMultiplex::nextRdsLevel(uint64_t bit) {
    while (m_bit < bit) {
        ++m_bit;
        if (m_bitPos >= m_bits.size()) {
            m_bits.clear();
            m_bitPos = 0;
            m_encoder.fill(m_bits, 4 * 104);
        }
        // Differential coding: a 1 turns the symbol over.
        if (m_bits[m_bitPos++] != 0) {
            m_level = -m_level;
        }
    }
    return m_level;
}

void BroadcastMultiplex::interpolate(uint64_t first, size_t n) {
    // Every output sample is a sum over the taps in order, a chain of dependent additions, so
    // four samples of the same phase (five apart, on consecutive audio windows) go through it
    // side by side, one in each vector lane: the same operations in the same order as one at a
    // time, four times over.
    using Lanes = float __attribute__((vector_size(16)));
    m_sumMono.resize(n);
    m_sumSide.resize(n);
    for (size_t p0 = 0; p0 < std::min<size_t>(kUp, n); ++p0) {
        const uint64_t idx0 = first + p0;
        const float* coef = m_phases[idx0 % kUp].data();
        // Sample p0 + kUp x j reads the audio window one sample on from that of j - 1.
        const auto at0 =
            static_cast<size_t>(static_cast<int64_t>(idx0 / kUp) - m_audioStart) - (kTaps - 1);
        const float* mono = m_mono.data() + at0;
        const float* side = m_side.data() + at0;
        const size_t count = (n - p0 + kUp - 1) / kUp;
        size_t j = 0;
        for (; j + 4 <= count; j += 4) {
            Lanes m = {0.0f, 0.0f, 0.0f, 0.0f};
            Lanes s = m;
            for (size_t q = 0; q < kTaps; ++q) {
                Lanes x, y;
                std::memcpy(&x, mono + j + q, sizeof x);
                std::memcpy(&y, side + j + q, sizeof y);
                const Lanes c = {coef[q], coef[q], coef[q], coef[q]};
                m += c * x;
                s += c * y;
            }
            for (size_t l = 0; l < 4; ++l) {
                m_sumMono[p0 + kUp * (j + l)] = m[l];
                m_sumSide[p0 + kUp * (j + l)] = s[l];
            }
        }
        for (; j < count; ++j) {
            float m = 0.0f, s = 0.0f;
            for (size_t q = 0; q < kTaps; ++q) {
                m += coef[q] * mono[j + q];
                s += coef[q] * side[j + q];
            }
            m_sumMono[p0 + kUp * j] = m;
            m_sumSide[p0 + kUp * j] = s;
        }
    }
}

void BroadcastMultiplex::render(uint64_t first, float* hz, size_t n) {
    if (n == 0) {
        return;
    }
    if (!m_started || first != m_next) {
        reset(first);
    }
    const Tables& tab = tables();
    const BroadcastProgramme& p = m_programme;
    const auto audioHz = static_cast<float>(p.audioShare * p.deviationHz);
    const auto pilotHz = static_cast<float>(p.stereo ? p.pilotDeviationHz : 0.0);
    const auto rdsHz = static_cast<float>(p.rds ? p.rdsDeviationHz : 0.0);
    ensureAudio(static_cast<int64_t>((first + n - 1) / kUp));
    interpolate(first, n);
    for (size_t i = 0; i < n; ++i) {
        const uint64_t idx = first + i;
        const float m = m_sumMono[i];
        const float s = m_sumSide[i];
        const size_t ph = idx % kPilotPeriod;
        float v = audioHz * (m + s * tab.stereo[ph]) + pilotHz * tab.pilot[ph];
        if (rdsHz > 0.0f) {
            v += rdsHz * nextRdsLevel(idx / kRdsBitSamples) * tab.rdsShape[idx % kRdsBitSamples];
        }
        hz[i] = v;
    }
    m_next = first + n;
    // Keep only the history the interpolator still needs.
    const int64_t keepFrom = static_cast<int64_t>(m_next / kUp) - static_cast<int64_t>(kTaps);
    const int64_t drop = keepFrom - m_audioStart;
    if (drop > 8192) {
        m_mono.erase(m_mono.begin(), m_mono.begin() + drop);
        m_side.erase(m_side.begin(), m_side.begin() + drop);
        m_audioStart += drop;
    }
}

}  // namespace sondrelix::signals

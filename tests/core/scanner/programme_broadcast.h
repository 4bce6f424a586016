// SPDX-License-Identifier: MIT
#pragma once

// A broadcast station with programme-like audio, for measuring how the scanner sees real FM
// stations: seeded band-limited noise (many partials at random frequencies) under a speech-like
// syllabic envelope with pauses, or under the slow swell of music over a few sustained tones;
// pre-emphasised and hard-limited at full deviation as a broadcast processor does; stereo with
// pilot and RDS. The audio is a function of time, so any stretch of the programme renders without
// rendering what went before it, and two stretches of one station are two moments of one
// programme. No Qt.
//
// Include it before any Qt header (it includes the signal generators; see synthetic_radio.h).

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "signals.h"

namespace scannertest {

namespace sig = sondrelix::signals;

class ProgrammeBroadcast {
public:
    enum class Style { speech, music };

    // loudness: RMS of the processed audio before the limiter, in units of full deviation
    // (broadcast processing keeps it around 0.3 to 0.45).
    ProgrammeBroadcast(std::uint64_t seed, Style style, double loudness = 0.35) : m_style(style) {
        std::mt19937_64 rng(seed);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        const auto phase = [&] { return 2 * M_PI * unit(rng); };
        const auto logUniform = [&](double lo, double hi) {
            return lo * std::pow(hi / lo, unit(rng));
        };
        if (style == Style::speech) {
            // Voiced harmonics of one pitch with two formant humps, then breath and fricatives.
            const double pitch = 100 + 120 * unit(rng);
            for (double f = pitch; f < 3500; f += pitch) {
                const double formants = std::exp(-std::pow((f - 500) / 300, 2))
                                        + 0.6 * std::exp(-std::pow((f - 1500) / 500, 2)) + 0.05;
                m_common.push_back({f * (1 + 0.01 * (unit(rng) - 0.5)), formants, phase()});
            }
            for (int k = 0; k < 24; ++k) {
                m_common.push_back({logUniform(2500, 12000), 0.12, phase()});
            }
            for (int k = 0; k < 6; ++k) {  // a little room and stereo width
                m_left.push_back({logUniform(100, 8000), 0.05, phase()});
                m_right.push_back({logUniform(100, 8000), 0.05, phase()});
            }
            for (double hz : {3.1, 4.7, 6.3}) {  // syllables
                m_envelope.push_back({hz * (0.8 + 0.4 * unit(rng)), 1.0, phase()});
            }
            m_phrase = {0.35 + 0.2 * unit(rng), 1.0, phase()};
        } else {
            // A chord over a bass line, then a wide bed of pinkish noise; left and right differ.
            const double root = 55 * std::pow(2.0, std::floor(12 * unit(rng)) / 12);
            for (double ratio : {1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 8.0, 10.0, 12.0}) {
                m_common.push_back({root * ratio, 0.8 / std::sqrt(ratio), phase()});
            }
            for (int k = 0; k < 40; ++k) {
                const double f = logUniform(40, 15000);
                m_common.push_back({f, 0.25 * std::pow(std::max(f, 1000.0) / 1000, -0.3), phase()});
            }
            for (int k = 0; k < 12; ++k) {
                m_left.push_back({logUniform(60, 15000), 0.2, phase()});
                m_right.push_back({logUniform(60, 15000), 0.2, phase()});
            }
            m_envelope.push_back({0.2 + 0.3 * unit(rng), 0.25, phase()});  // swell
            m_envelope.push_back({2.0, 0.1, phase()});                     // beat
        }
        // 50 us pre-emphasis: each partial lifted and advanced as the 1 + s tau network does.
        for (auto* list : {&m_common, &m_left, &m_right}) {
            for (Partial& p : *list) {
                const double w = 2 * M_PI * p.hz * 50e-6;
                p.amplitude *= std::hypot(1.0, w);
                p.phase += std::atan(w);
            }
        }
        // Scale so that the left channel at full envelope has the asked-for RMS.
        double power = 0;
        for (const auto* list : {&m_common, &m_left}) {
            for (const Partial& p : *list) {
                power += p.amplitude * p.amplitude / 2;
            }
        }
        m_gain = loudness / std::sqrt(std::max(power, 1e-12));
        m_station.pi = static_cast<std::uint16_t>(0xC000 + (seed & 0xFFF));
    }

    // `pairs` interleaved I/Q pairs at rateHz of this station `offsetHz` from the tuned centre,
    // from programme time startS on (carrier amplitude `amplitude`).
    void render(float* iq, std::size_t pairs, double rateHz, double offsetHz, double amplitude,
                double startS) const {
        // The audio is made at a thirtieth of the rate (240 kHz at 7.2 MS/s) and interpolated.
        constexpr int kDecimation = 30;
        const double audioRate = rateHz / kDecimation;
        const std::size_t audioSamples = pairs / kDecimation + 2;
        std::vector<float> left(audioSamples), right(audioSamples);
        for (std::size_t m = 0; m < audioSamples; ++m) {
            const double t = startS + static_cast<double>(m) / audioRate;
            const double e = m_gain * envelope(t);
            const double common = sum(m_common, t);
            left[m] = static_cast<float>(std::clamp(e * (common + sum(m_left, t)), -1.0, 1.0));
            right[m] = static_cast<float>(std::clamp(e * (common + sum(m_right, t)), -1.0, 1.0));
        }

        sig::RdsEncoder encoder(m_station);
        sig::RdsModulator rds({}, &encoder);
        constexpr double kAudioDeviation = 0.86 * 75'000;
        constexpr double kPilotDeviation = 6'750;
        constexpr double kRdsDeviation = 3'000;
        const double pilotStep = 2 * M_PI * 19'000 / rateHz;
        double carrier = 2 * M_PI * std::fmod(startS * 7.77, 1.0);  // any phase will do
        for (std::size_t k = 0; k < pairs; ++k) {
            const double u = static_cast<double>(k) / kDecimation;
            const auto m = static_cast<std::size_t>(u);
            const double frac = u - static_cast<double>(m);
            const double l = left[m] + frac * (left[m + 1] - left[m]);
            const double r = right[m] + frac * (right[m + 1] - right[m]);
            const double t = static_cast<double>(k) / rateHz;
            const double pilot = std::fmod(2 * M_PI * 19'000 * startS, 2 * M_PI)
                                 + pilotStep * static_cast<double>(k);
            const double mpx = kAudioDeviation * ((l + r) / 2 + (l - r) / 2 * std::sin(2 * pilot))
                               + kPilotDeviation * std::sin(pilot) + kRdsDeviation * rds.at(t);
            iq[2 * k] = static_cast<float>(amplitude * std::cos(carrier));
            iq[2 * k + 1] = static_cast<float>(amplitude * std::sin(carrier));
            carrier = std::remainder(carrier + 2 * M_PI * (offsetHz + mpx) / rateHz, 2 * M_PI);
        }
    }

    Style style() const { return m_style; }

private:
    struct Partial {
        double hz;
        double amplitude;
        double phase;
    };

    static double sum(const std::vector<Partial>& partials, double t) {
        double s = 0;
        for (const Partial& p : partials) {
            s += p.amplitude * std::sin(2 * M_PI * p.hz * t + p.phase);
        }
        return s;
    }

    // 0..1: syllables within phrases, with pauses between phrases, for speech; a slow swell with
    // a beat for music.
    double envelope(double t) const {
        if (m_style == Style::music) {
            return std::clamp(0.75 + sum(m_envelope, t), 0.2, 1.0);
        }
        // A broadcast compressor fills the dips between syllables; short breaths between
        // phrases fall to the room and music bed.
        const double syllables = std::clamp(0.6 + 0.15 * sum(m_envelope, t), 0.15, 1.0);
        const double phrase = std::clamp(
            3 * (std::sin(2 * M_PI * m_phrase.hz * t + m_phrase.phase) + 0.75), 0.0, 1.0);
        return std::max(0.05, syllables * phrase);
    }

    Style m_style;
    std::vector<Partial> m_common, m_left, m_right;
    std::vector<Partial> m_envelope;
    Partial m_phrase{0.5, 1.0, 0.0};
    double m_gain = 1;
    sig::RdsStation m_station;
};

}  // namespace scannertest

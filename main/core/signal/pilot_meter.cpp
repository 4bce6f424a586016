// SPDX-License-Identifier: MIT
#include "core/signal/pilot_meter.h"

#include <algorithm>
#include <cmath>
#include <numbers>

// Mixes the multiplex with three running oscillators, sums each product over a block, and keeps
// the pilot's phase per block plus the summed power of all three tones. process() builds up this
// record and result() fits it without changing it, so a result can be asked for repeatedly as
// samples arrive.
PilotMeter::PilotMeter(double rateHz) {
    for (int k = 0; k < kTones; ++k) {
        const double w = -2.0 * std::numbers::pi * m_freqs[static_cast<size_t>(k)] / rateHz;
        m_step[static_cast<size_t>(k)] = {std::cos(w), std::sin(w)};
        m_phasor[static_cast<size_t>(k)] = {1.0, 0.0};
    }
    m_phases.reserve(kMaxPhases);
}

void PilotMeter::process(std::span<const float> mpx) {
    for (float sample : mpx) {
        const double x = sample;
        for (int k = 0; k < kTones; ++k) {
            const auto t = static_cast<size_t>(k);
            m_acc[t] += m_phasor[t] * x;
            m_phasor[t] *= m_step[t];
        }
        if (++m_count < kBlockLen) {
            continue;
        }
        // Once the record is full, later phases are dropped while the tone powers go on
        // accumulating.
        if (m_phases.size() < kMaxPhases) {
            m_phases.push_back(std::atan2(m_acc[0].imag(), m_acc[0].real()));
        }
        for (int k = 0; k < kTones; ++k) {
            const auto t = static_cast<size_t>(k);
            m_power[t] += std::norm(m_acc[t]);
            m_acc[t] = {0.0, 0.0};
            // The oscillators run on across blocks; renormalising keeps rounding from growing.
            const double magnitude = std::abs(m_phasor[t]);
            if (magnitude > 0.0) {
                m_phasor[t] /= magnitude;
            }
        }
        m_count = 0;
    }
}

std::optional<PilotMeter::Result> PilotMeter::result() const {
    const size_t n = m_phases.size();
    if (n < kMinPhases) {
        return std::nullopt;
    }
    Result r;
    // All three powers cover the same blocks, so their ratio needs no scaling; the floor prevents
    // division by zero on silence.
    const double reference = std::max((m_power[1] + m_power[2]) / 2.0, 1e-30);
    r.pilotDB = 10.0 * std::log10(m_power[0] / reference);

    std::vector<double> u(n);
    u[0] = m_phases[0];
    for (size_t i = 1; i < n; ++i) {
        // Unwraps the step to within half a turn: 3.0 to -3.0 gives -6.0, which becomes about
        // 0.283. This holds for a pilot within 50 Hz of nominal, as blocks last 10 ms.
        double d = m_phases[i] - m_phases[i - 1];
        while (d > std::numbers::pi) {
            d -= 2.0 * std::numbers::pi;
        }
        while (d < -std::numbers::pi) {
            d += 2.0 * std::numbers::pi;
        }
        u[i] = u[i - 1] + d;
    }
    double st = 0, su = 0, stt = 0, stu = 0;
    for (size_t i = 0; i < n; ++i) {
        const double t = static_cast<double>(i) * 0.01;
        st += t;
        su += u[i];
        stt += t * t;
        stu += t * u[i];
    }
    const double count = static_cast<double>(n);
    // Least-squares slope in rad/s; about -0.119 comes out as +1 ppm. The minimum phase count
    // keeps the divisor above zero.
    const double b = (count * stu - su * st) / (count * stt - st * st);
    const double a = (su - b * st) / count;
    double squares = 0;
    for (size_t i = 0; i < n; ++i) {
        const double e = u[i] - (a + b * static_cast<double>(i) * 0.01);
        squares += e * e;
    }
    r.residual = std::sqrt(squares / count);
    // A pilot at 19,000 (1 + e) Hz advances the block phase by 2 pi 19,000 e rad/s.
    r.ppm = b / (-2.0 * std::numbers::pi) / kPilotHz * 1e6;
    r.seconds = count * 0.01;
    return r;
}

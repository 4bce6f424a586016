// SPDX-License-Identifier: MIT
#include "sampled_fm.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace sondrelix::signals {

namespace {

// Turns a sampled voice into a modulating message and puts it on a complex carrier as frequency
// modulation. handheldVoice works on the whole recording at once, since it needs the peak and
// filters without delay; its result is handed to SampledFmSource. The source reads that message at
// the clock's true rate and keeps its sample count and phase between generate calls, so
// consecutive blocks join without a jump.
constexpr double kTwoPi = 2.0 * std::numbers::pi;

// Blackman-windowed sinc low-pass of `taps` (odd) coefficients with unit gain at DC, applied
// without delay (the filter centred on each sample; zeros beyond the ends).
std::vector<float> lowpass(const std::vector<float>& x, double cutoff_hz, double rate_hz,
                           int taps = 127) {
    const int half = taps / 2;
    std::vector<double> h(static_cast<size_t>(taps));
    double sum = 0.0;
    for (int i = 0; i < taps; ++i) {
        const double c = i - half;
        // The centre tap takes the limit of the sinc, because the general form would divide zero
        // by zero there.
        const double sinc =
            c == 0 ? 2.0 * cutoff_hz / rate_hz
                   : std::sin(kTwoPi * cutoff_hz / rate_hz * c) / (std::numbers::pi * c);
        const double w = 0.42 - 0.5 * std::cos(kTwoPi * i / (taps - 1))
                         + 0.08 * std::cos(2.0 * kTwoPi * i / (taps - 1));
        h[static_cast<size_t>(i)] = sinc * w;
        sum += sinc * w;
    }
    std::vector<float> y(x.size());
    const auto n = static_cast<std::ptrdiff_t>(x.size());
    for (std::ptrdiff_t k = 0; k < n; ++k) {
        double acc = 0.0;
        for (int i = 0; i < taps; ++i) {
            const std::ptrdiff_t at = k + half - i;
            if (at >= 0 && at < n) {
                acc += h[static_cast<size_t>(i)] * x[static_cast<size_t>(at)];
            }
        }
        // The divisor stays the full sum even where the filter overhangs an end, so the first and
        // last 63 samples lean towards zero.
        y[static_cast<size_t>(k)] = static_cast<float>(acc / sum);
    }
    return y;
}

float peak(const std::vector<float>& x) {
    float p = 0.0f;
    for (float v : x) {
        p = std::max(p, std::fabs(v));
    }
    return p;
}

}  // namespace

SampledFmSource::SampledFmSource(const Clock& clock, double offset_hz, double amplitude,
                                 std::vector<float> message, double message_rate_hz,
                                 double deviation_hz)
    : m_clock(clock),
      m_offsetHz(offset_hz),
      m_amplitude(amplitude),
      m_message(std::move(message)),
      m_messageRateHz(message_rate_hz),
      m_deviationHz(deviation_hz) {}

double SampledFmSource::duration() const {
    return static_cast<double>(m_message.size()) / m_messageRateHz;
}

void SampledFmSource::generate(float* iq, size_t pairs) {
    const double rate = m_clock.trueRate();
    const double f0 = m_clock.basebandHz(m_offsetHz);
    const size_t last = m_message.size();
    for (size_t k = 0; k < pairs; ++k, ++m_n) {
        iq[2 * k] = static_cast<float>(m_amplitude * std::cos(m_phase));
        iq[2 * k + 1] = static_cast<float>(m_amplitude * std::sin(m_phase));
        // With a message at 8,000 Hz and a rate of 48,000, sample 9 falls at 1.5, halfway between
        // message samples 1 and 2.
        const double at = static_cast<double>(m_n) / rate * m_messageRateHz;
        const auto i = static_cast<size_t>(at);
        double m = 0.0;
        if (i < last) {
            const double next = i + 1 < last ? m_message[i + 1] : 0.0;
            m = m_message[i] + (next - m_message[i]) * (at - static_cast<double>(i));
        }
        // The new frequency moves the phase of the next sample, and wrapping to +-pi keeps the
        // accumulated phase from losing precision.
        m_phase = std::remainder(m_phase + kTwoPi * (f0 + m_deviationHz * m) / rate, kTwoPi);
    }
}

std::vector<float> handheldVoice(const std::vector<float>& voice, double rate_hz, double drive) {
    std::vector<float> m = lowpass(voice, 3'000.0, rate_hz);
    // The peak is taken after the low-pass, so sound above 3 kHz does not set the level.
    const float p = peak(m);
    // Pre-emphasis (1 + s t1) / (1 + s t2) by the bilinear transform.
    const double k = 2.0 * rate_hz;
    const double t1 = 300e-6;
    const double t2 = 1.0 / (kTwoPi * 6'000.0);
    // Gain is 1 at DC and rises to t1 / t2, about 11.3, at half the sample rate.
    const double b0 = (1 + k * t1) / (1 + k * t2);
    const double b1 = (1 - k * t1) / (1 + k * t2);
    const double a1 = (1 - k * t2) / (1 + k * t2);
    const double norm = 1.0 / std::tanh(drive);
    double x1 = 0.0;
    double y1 = 0.0;
    for (float& v : m) {
        // A silent voice has a peak of 0 and stays silent instead of dividing by it.
        const double x = p > 0.0f ? v / p : 0.0;
        const double y = b0 * x + b1 * x1 - a1 * y1;
        x1 = x;
        y1 = y;
        v = static_cast<float>(norm * std::tanh(drive * y));
    }
    return lowpass(m, 3'000.0, rate_hz);
}

}  // namespace sondrelix::signals

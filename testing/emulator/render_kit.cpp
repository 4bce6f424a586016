// SPDX-License-Identifier: MIT
#include "render_kit.h"

#include <algorithm>
#include <memory>
#include <numbers>

namespace msiemu::kit {

const std::complex<float>* sineTable() {
    static const std::vector<std::complex<float>> table = [] {
        constexpr size_t n = size_t{1} << kSineBits;
        std::vector<std::complex<float>> t(n);
        for (size_t k = 0; k < n; ++k) {
            const double a = 2.0 * std::numbers::pi * static_cast<double>(k) / n;
            t[k] = {static_cast<float>(std::cos(a)), static_cast<float>(std::sin(a))};
        }
        return t;
    }();
    return table.data();
}

const float* MessageBuffer::window(uint64_t first, uint64_t last) {
    const uint64_t end = m_start + m_samples.size();
    if (first < m_start || first > end) {
        m_samples.clear();
        m_start = first;
    } else if (first - m_start > 65536) {
        // Old samples are never read again; keep the buffer short.
        m_samples.erase(m_samples.begin(), m_samples.begin() + static_cast<long>(first - m_start));
        m_start = first;
    }
    const uint64_t have = m_start + m_samples.size();
    if (last >= have) {
        // A block of a few hundred receiver samples takes a handful of message samples; making
        // them a thousand at a time keeps the per-call costs of the message (and of its
        // interpolator) out of the way.
        constexpr uint64_t kAhead = 1024;
        const size_t more = static_cast<size_t>(std::max(last - have + 1, kAhead));
        m_samples.resize(m_samples.size() + more);
        m_fill(have, m_samples.data() + (have - m_start), more);
    }
    return m_samples.data() + (first - m_start);
}

namespace {

// Zeroth-order modified Bessel function of the first kind, for the Kaiser window.
double besselI0(double x) {
    double sum = 1.0, term = 1.0;
    for (int k = 1; k < 40; ++k) {
        term *= (x / (2.0 * k)) * (x / (2.0 * k));
        sum += term;
    }
    return sum;
}

// The polyphase interpolator: output j = sum over slow samples i of x[i] h[j + D - i L], with a
// linear-phase low-pass h of 2 K L + 1 taps and D = K L, so that output j lines up with slow
// sample j / L. Taps are kept per phase p = j mod L, reversed, so each output is one contiguous
// dot product with the slow samples floor(j / L) - K .. floor(j / L) + K.
class Interpolator {
public:
    Interpolator(double rateHz, int factor, double passHz, double stopHz, MessageFn slow)
        : m_factor(factor), m_slow(std::move(slow)) {
        constexpr double kStopDb = 80.0;
        const double fastRate = rateHz * factor;
        const double width = 2.0 * std::numbers::pi * (stopHz - passHz) / fastRate;
        const double taps = (kStopDb - 7.95) / (2.285 * width) + 1.0;
        m_half = std::max(1, static_cast<int>(std::ceil((taps - 1.0) / (2.0 * factor))));
        const int n = 2 * m_half * factor + 1;
        const double beta = 0.1102 * (kStopDb - 8.7);
        const double fc = 0.5 * (passHz + stopHz) / fastRate;  // cycles per fast sample
        std::vector<double> h(static_cast<size_t>(n));
        double sum = 0.0;
        for (int k = 0; k < n; ++k) {
            const double x = k - (n - 1) / 2.0;
            const double sinc =
                x == 0.0 ? 2.0 * fc
                         : std::sin(2.0 * std::numbers::pi * fc * x) / (std::numbers::pi * x);
            const double r = 2.0 * k / (n - 1) - 1.0;
            const double w =
                besselI0(beta * std::sqrt(std::max(0.0, 1.0 - r * r))) / besselI0(beta);
            h[static_cast<size_t>(k)] = sinc * w;
            sum += sinc * w;
        }
        // Each phase sums to one: a steady message stays exactly as it is.
        const size_t span = static_cast<size_t>(2 * m_half + 1);
        m_taps.assign(static_cast<size_t>(factor) * span, 0.0f);
        for (int p = 0; p < factor; ++p) {
            for (size_t m = 0; m < span; ++m) {
                const size_t k = static_cast<size_t>(p) + m * static_cast<size_t>(factor);
                const double v = k < h.size() ? h[k] * factor / sum : 0.0;
                m_taps[static_cast<size_t>(p) * span + (span - 1 - m)] = static_cast<float>(v);
            }
        }
    }

    void operator()(uint64_t first, float* out, size_t n) {
        const auto factor = static_cast<uint64_t>(m_factor);
        const auto half = static_cast<int64_t>(m_half);
        const size_t span = static_cast<size_t>(2 * m_half + 1);
        const int64_t lo = static_cast<int64_t>(first / factor) - half;
        const int64_t hi = static_cast<int64_t>((first + n - 1) / factor) + half;
        slowWindow(lo, hi);
        // One phase at a time: its outputs j, j + L, j + 2L ... read windows one slow sample
        // apart, so the sums run along the outputs, where they vectorise.
        m_sums.resize(n / factor + 1);
        for (uint64_t p = 0; p < factor && p < n; ++p) {
            const uint64_t j0 = first + p;
            const size_t count = static_cast<size_t>((n - p + factor - 1) / factor);
            const float* __restrict x =
                m_in.data() + (static_cast<int64_t>(j0 / factor) - half - m_inStart);
            const float* t = m_taps.data() + (j0 % factor) * span;
            float* __restrict sums = m_sums.data();
            std::fill(sums, sums + count, 0.0f);
            for (size_t q = 0; q < span; ++q) {
                const float tap = t[q];
                for (size_t m = 0; m < count; ++m) {
                    sums[m] += x[m + q] * tap;
                }
            }
            for (size_t m = 0; m < count; ++m) {
                out[p + m * factor] = sums[m];
            }
        }
    }

private:
    // Makes slow samples lo .. hi readable from m_in (index minus m_inStart). Samples before
    // time 0 repeat the first one.
    void slowWindow(int64_t lo, int64_t hi) {
        const int64_t end = m_inStart + static_cast<int64_t>(m_in.size());
        if (m_in.empty() || lo < m_inStart || lo > end) {
            m_in.clear();
            m_inStart = lo;
        } else if (lo - m_inStart > 4096) {
            m_in.erase(m_in.begin(), m_in.begin() + (lo - m_inStart));
            m_inStart = lo;
        }
        const int64_t have = m_inStart + static_cast<int64_t>(m_in.size());
        if (hi < have) {
            return;
        }
        const size_t at = m_in.size();
        m_in.resize(m_in.size() + static_cast<size_t>(hi - have + 1));
        float* dst = m_in.data() + at;
        // Slow samples before time 0 (hi never is) repeat sample 0.
        const int64_t early = std::max<int64_t>(0, -have);
        m_slow(static_cast<uint64_t>(have + early), dst + early,
               static_cast<size_t>(hi - have - early + 1));
        std::fill(dst, dst + early, dst[early]);
    }

    int m_factor;
    int m_half = 1;  // K
    MessageFn m_slow;
    std::vector<float> m_taps;  // per phase, reversed
    std::vector<float> m_in;    // slow samples from m_inStart
    std::vector<float> m_sums;  // one phase's outputs
    int64_t m_inStart = 0;
};

}  // namespace

MessageFn upsampled(double rateHz, int factor, double passHz, double stopHz, MessageFn slow) {
    auto interpolator =
        std::make_shared<Interpolator>(rateHz, factor, passHz, stopHz, std::move(slow));
    return [interpolator](uint64_t first, float* out, size_t n) { (*interpolator)(first, out, n); };
}

}  // namespace msiemu::kit

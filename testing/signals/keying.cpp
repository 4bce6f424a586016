// SPDX-License-Identifier: MIT
#include "keying.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace sondrelix::signals {

KeyingSchedule::KeyingSchedule(double onMeanS, double offMeanS, uint64_t seed) {
    if (!(offMeanS > 0.0) || !(onMeanS > 0.0)) {
        return;
    }
    std::mt19937_64 rng(seed * 0x9E3779B97F4A7C15ull + 7);
    auto around = [&](double mean) {
        return mean * (0.5 + static_cast<double>(rng() >> 11) * 0x1.0p-53);
    };
    double t = 0.0;
    for (int k = 0; k < 32; ++k) {
        t += around(offMeanS);
        const double on = std::max(around(onMeanS), 4 * kRampS);
        m_spans.push_back({t, t + on});
        t += on;
    }
    m_period = t;  // the first pause follows the last transmission
    m_shift = static_cast<double>(rng() >> 11) * 0x1.0p-53 * m_period;
}

KeyingSchedule::Span KeyingSchedule::spanAround(double t) const {
    if (m_spans.empty()) {
        return {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
    }
    const double shifted = t + m_shift;
    double cycle = std::floor(shifted / m_period);
    const double within = shifted - cycle * m_period;
    auto it = std::upper_bound(m_spans.begin(), m_spans.end(), within,
                               [](double x, const Span& s) { return x < s.end; });
    if (it == m_spans.end()) {
        it = m_spans.begin();
        cycle += 1.0;
    }
    const double base = cycle * m_period - m_shift;
    return {base + it->start, base + it->end};
}

double KeyingSchedule::level(double t) const {
    const Span s = spanAround(t);
    if (t < s.start) {
        return 0.0;
    }
    return std::clamp(std::min(t - s.start, s.end - t) / kRampS, 0.0, 1.0);
}

}  // namespace sondrelix::signals

// SPDX-License-Identifier: MIT
#include "keying.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace sondrelix::signals {

KeyingSchedule::KeyingSchedule(double onMeanS, double offMeanS, uint64_t seed, int turns,
                               int turn) {
    if (!(offMeanS > 0.0) || !(onMeanS > 0.0)) {
        return;
    }
    m_turns = std::max(turns, 1);
    m_turn = std::clamp<int64_t>(turn, 0, m_turns - 1);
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
    const double cycle = std::floor(shifted / m_period);
    const double within = shifted - cycle * m_period;
    const auto it = std::upper_bound(m_spans.begin(), m_spans.end(), within,
                                     [](double x, const Span& s) { return x < s.end; });
    // Transmissions numbered over all periods; the first from here on that is this radio's turn.
    int64_t number =
        static_cast<int64_t>(cycle) * static_cast<int64_t>(m_spans.size()) + (it - m_spans.begin());
    number += ((m_turn - number) % m_turns + m_turns) % m_turns;
    // `within` is rounded: at a transmission's very end it can still lie inside it, which would
    // give a caller stepping from end to end the same transmission again, and just before the
    // end it can lie past it. The answer is the first of this radio's transmissions that ends
    // after t itself.
    Span span = spanNumbered(number);
    while (span.end <= t) {
        number += m_turns;
        span = spanNumbered(number);
    }
    for (Span before = spanNumbered(number - m_turns); before.end > t;
         before = spanNumbered(number - m_turns)) {
        number -= m_turns;
        span = before;
    }
    return span;
}

KeyingSchedule::Span KeyingSchedule::spanNumbered(int64_t number) const {
    const auto count = static_cast<int64_t>(m_spans.size());
    const int64_t period = number >= 0 ? number / count : -((-number + count - 1) / count);
    const Span& span = m_spans[static_cast<size_t>(number - period * count)];
    const double base = static_cast<double>(period) * m_period - m_shift;
    return {base + span.start, base + span.end};
}

double KeyingSchedule::level(double t) const {
    const Span s = spanAround(t);
    if (t < s.start) {
        return 0.0;
    }
    return std::clamp(std::min(t - s.start, s.end - t) / kRampS, 0.0, 1.0);
}

}  // namespace sondrelix::signals

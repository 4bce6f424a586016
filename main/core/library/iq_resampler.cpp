// SPDX-License-Identifier: MIT
#include "core/library/iq_resampler.h"

#include <algorithm>
#include <cmath>

namespace {

// Catmull-Rom through p1 (t = 0) and p2 (t = 1), in float as the replay path has always used.
inline float catmullRom(float p0, float p1, float p2, float p3, float t) {
    const float a3 = 1.5f * p1 - 0.5f * p0 - 1.5f * p2 + 0.5f * p3;
    const float a2 = 2.0f * p2 + p0 - 2.5f * p1 - 0.5f * p3;
    const float a1 = 0.5f * p2 - 0.5f * p0;
    return ((a3 * t + a2) * t + a1) * t + p1;
}

}  // namespace

IQResampler::IQResampler(double fromRate, double toRate) : m_step(fromRate / toRate) {}

void IQResampler::process(const float* input, std::size_t inputCount, std::size_t pairs,
                          std::vector<float>& output) {
    // Whole pairs only: an odd float would swap I and Q for the rest of the stream.
    const std::size_t take = std::min(2 * pairs, inputCount & ~std::size_t{1});
    m_hist.insert(m_hist.end(), input, input + take);
    const std::size_t held = m_hist.size() / 2;
    output.clear();

    // A step that is not a positive finite number could never move the position on.
    if (!(m_step > 0.0) || !std::isfinite(m_step)) {
        m_hist.erase(m_hist.begin(), m_hist.end() - 6);
        return;
    }

    if (static_cast<double>(held) > m_pos + 2.0) {
        output.reserve(
            2 * static_cast<std::size_t>((static_cast<double>(held) - m_pos) / m_step + 2.0));
    }
    const float* h = m_hist.data();
    while (static_cast<double>(held) > m_pos + 2.0) {
        const auto i = static_cast<std::size_t>(m_pos);
        const auto t = static_cast<float>(m_pos - static_cast<double>(i));
        const float* p = h + 2 * (i - 1);
        output.push_back(catmullRom(p[0], p[2], p[4], p[6], t));
        output.push_back(catmullRom(p[1], p[3], p[5], p[7], t));
        m_pos += m_step;
    }

    m_hist.erase(m_hist.begin(), m_hist.begin() + static_cast<std::ptrdiff_t>(2 * held - 6));
    m_pos -= static_cast<double>(held - 3);
}

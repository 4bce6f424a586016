// SPDX-License-Identifier: MIT
#include "render_kit.h"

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
        const size_t more = static_cast<size_t>(last - have + 1);
        m_samples.resize(m_samples.size() + more);
        m_fill(have, m_samples.data() + (have - m_start), more);
    }
    return m_samples.data() + (first - m_start);
}

}  // namespace msiemu::kit

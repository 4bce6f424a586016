// SPDX-License-Identifier: MIT
#include "core/signal/real_decimator.h"

#include <stdexcept>

// Slides the taps over buffered samples and keeps one output per `factor` positions. process()
// appends input to the history, computes the outputs it completes and erases only what they
// consumed, so at least taps - 1 samples remain for the next call.
RealDecimator::RealDecimator(std::vector<float> taps, int factor)
    : m_taps(std::move(taps)), m_factor(factor) {
    if (m_taps.empty() || m_factor < 1) {
        throw std::invalid_argument("RealDecimator needs taps and a factor of at least 1");
    }
    reset();
}

void RealDecimator::reset() {
    m_history.assign(m_taps.size() - 1, 0.0f);
}

void RealDecimator::process(std::span<const float> input, std::vector<float>& out) {
    m_history.insert(m_history.end(), input.begin(), input.end());
    const size_t windows = m_history.size() - m_taps.size() + 1;
    // With 5 taps, factor 4 and 10 samples after a reset: 14 held, 10 windows, 2 outputs, 8
    // erased, 6 left.
    const size_t count = windows / static_cast<size_t>(m_factor);
    if (count < 1) {
        return;
    }
    const size_t base = out.size();
    out.resize(base + count);
    const size_t taps = m_taps.size();
    const float* h = m_taps.data();
    for (size_t k = 0; k < count; ++k) {
        const float* x = m_history.data() + k * static_cast<size_t>(m_factor);
        float acc = 0.0f;
        for (size_t p = 0; p < taps; ++p) {
            // Taps run oldest sample first, without the reversal of a convolution.
            acc += x[p] * h[p];
        }
        out[base + k] = acc;
    }
    m_history.erase(
        m_history.begin(),
        m_history.begin() + static_cast<std::ptrdiff_t>(count * static_cast<size_t>(m_factor)));
}

// SPDX-License-Identifier: MIT
#include "core/station/spectrum_follower.h"

#include <algorithm>
#include <cmath>

float SpectrumFollower::median(std::span<const float> levels, std::vector<float>& scratch) {
    scratch.assign(levels.begin(), levels.end());
    const auto middle = scratch.begin() + static_cast<std::ptrdiff_t>(scratch.size() / 2);
    // Only the element at n / 2 of the sorted order is needed. NaN sorts last, so a broken
    // level cannot break the ordering the selection relies on.
    std::nth_element(scratch.begin(), middle, scratch.end(),
                     [](float a, float b) { return std::isnan(b) ? !std::isnan(a) : a < b; });
    return *middle;
}

bool SpectrumFollower::accept(std::span<const float> levels, Clock::time_point now) {
    if (levels.empty()) {
        return false;
    }
    const float middle = median(levels, m_scratch);
    // A row whose median is not finite (a broken base or step) leaves the range alone; once
    // NaN or infinite, the floor would never recover.
    if (std::isfinite(middle)) {
        m_floorDb = m_floorDb * 0.9f + (middle - 6.0f) * 0.1f;
        m_ceilDb = m_floorDb + 60.0f;
    }
    if (m_lastPublished && now - *m_lastPublished <= m_interval) {
        return false;
    }
    m_lastPublished = now;
    return true;
}

std::optional<double> RateMeter::add(size_t bytes, Clock::time_point now) {
    m_bytes += static_cast<double>(bytes);
    const double elapsed = std::chrono::duration<double>(now - m_since).count();
    if (elapsed < std::chrono::duration<double>(m_interval).count()) {
        return std::nullopt;
    }
    const double kbps = m_bytes * 8.0 / 1000.0 / elapsed;
    m_bytes = 0.0;
    m_since = now;
    return kbps;
}

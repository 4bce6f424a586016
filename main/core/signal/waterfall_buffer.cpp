// SPDX-License-Identifier: MIT
#include "core/signal/waterfall_buffer.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Below any level a spectrum can report (the kernels floor powers at -140 dB).
constexpr float kLowestDb = -200.0f;

WaterfallBuffer::Palette makePalette() {
    static constexpr float kStops[6][3] = {
        {0.035f, 0.047f, 0.075f},
        {0.05f,  0.12f,  0.32f },
        {0.10f,  0.42f,  0.62f },
        {0.18f,  0.83f,  0.75f },
        {0.98f,  0.86f,  0.45f },
        {1.0f,   1.0f,   1.0f  },
    };
    WaterfallBuffer::Palette palette{};
    for (int i = 0; i < 256; ++i) {
        // Single precision throughout, so the entries match the published table exactly.
        const float e = static_cast<float>(i) / 255.0f * 5.0f;
        const int s = std::min(static_cast<int>(e), 4);
        const float t = e - static_cast<float>(s);
        uint32_t word = 0xFF000000u;
        for (int c = 0; c < 3; ++c) {
            const float v = (kStops[s][c] + (kStops[s + 1][c] - kStops[s][c]) * t) * 255.0f;
            const auto channel = static_cast<uint32_t>(std::clamp(v, 0.0f, 255.0f));
            word |= channel << (16 - 8 * c);
        }
        palette[static_cast<size_t>(i)] = word;
    }
    return palette;
}

}  // namespace

const WaterfallBuffer::Palette& WaterfallBuffer::palette() {
    static const Palette kPalette = makePalette();
    return kPalette;
}

WaterfallBuffer::WaterfallBuffer(int width, int height) {
    if (width > 0 && height > 0) {
        m_width = width;
        m_height = height;
        m_pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), kEmptyPixel);
    }
}

void WaterfallBuffer::push(std::span<const float> rowDb) {
    if (rowDb.empty() || m_pixels.empty()) {
        return;
    }
    m_top = (m_top + m_height - 1) % m_height;
    ++m_pushed;
    m_drawn = true;
    const Palette& colours = palette();
    const float range = std::max(m_ceilDb - m_floorDb, 1.0f);
    const uint64_t n = rowDb.size();
    const auto width = static_cast<uint64_t>(m_width);
    uint32_t* row = m_pixels.data() + static_cast<size_t>(m_top) * static_cast<size_t>(m_width);
    for (uint64_t i = 0; i < width; ++i) {
        const uint64_t lo = n * i / width;
        const uint64_t hi = std::max(n * (i + 1) / width, lo + 1);
        float value = kLowestDb;
        for (uint64_t b = lo; b < hi; ++b) {
            const float v = rowDb[b];
            // A NaN or infinity from a broken frame is drawn as the floor, never used as a level.
            if (std::isfinite(v) && v > value) {
                value = v;
            }
        }
        const float level = (value - m_floorDb) / range;
        // A NaN level (NaN floor or ceiling) also lands on entry 0.
        const float clamped = level > 0.0f ? std::min(level, 1.0f) : 0.0f;
        const auto index = static_cast<size_t>(clamped * 255.0f);
        row[i] = colours[index];
    }
}

void WaterfallBuffer::clear() {
    std::fill(m_pixels.begin(), m_pixels.end(), kEmptyPixel);
    m_drawn = false;
    ++m_moves;
}

bool WaterfallBuffer::follow(double startHz, double spanHz) {
    if (!std::isfinite(startHz) || !std::isfinite(spanHz) || !(spanHz > 0.0)) {
        return false;
    }
    const double oldStart = m_startHz;
    const double oldSpan = m_spanHz;
    m_startHz = startHz;
    m_spanHz = spanHz;
    if (!m_drawn || !(oldSpan > 0.0) || (startHz == oldStart && spanHz == oldSpan)) {
        return false;
    }
    // Spans are rates over zoom steps: any real change is far above a part in a billion.
    if (std::fabs(spanHz - oldSpan) > oldSpan * 1e-9) {
        clear();
        return true;
    }
    const double columns = std::round((startHz - oldStart) / spanHz * m_width);
    if (std::fabs(columns) >= m_width) {
        clear();
        return true;
    }
    // The rows move by whole columns; the edge they now stand at is kept, so many small moves
    // add up to the right place instead of adding up their roundings.
    m_startHz = oldStart + columns * spanHz / m_width;
    if (columns == 0.0) {
        return false;
    }
    // The span moved up by `shift` columns: what was in column x is now in column x - shift.
    const auto shift = static_cast<int>(columns);
    ++m_moves;
    const auto width = static_cast<size_t>(m_width);
    const auto kept = static_cast<size_t>(m_width - std::abs(shift));
    for (int y = 0; y < m_height; ++y) {
        uint32_t* row = m_pixels.data() + static_cast<size_t>(y) * width;
        if (shift > 0) {
            std::memmove(row, row + shift, kept * sizeof(uint32_t));
            std::fill(row + kept, row + width, kEmptyPixel);
        } else {
            std::memmove(row - shift, row, kept * sizeof(uint32_t));
            std::fill(row, row - shift, kEmptyPixel);
        }
    }
    return true;
}

QImage WaterfallBuffer::image() const {
    if (m_pixels.empty()) {
        return {};
    }
    // Alpha is always 0xFF, so premultiplied and straight ARGB hold the same words.
    QImage picture(m_width, m_height, QImage::Format_ARGB32_Premultiplied);
    if (picture.isNull()) {
        return {};
    }
    const size_t rowBytes = static_cast<size_t>(m_width) * sizeof(uint32_t);
    for (int y = 0; y < m_height; ++y) {
        const int source = (m_top + y) % m_height;
        std::memcpy(picture.scanLine(y),
                    m_pixels.data() + static_cast<size_t>(source) * static_cast<size_t>(m_width),
                    rowBytes);
    }
    return picture;
}

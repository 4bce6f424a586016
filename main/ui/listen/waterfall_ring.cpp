// SPDX-License-Identifier: MIT
#include "ui/listen/waterfall_ring.h"

#include <algorithm>

#include "core/signal/waterfall_buffer.h"

// Picks one buffer pixel for each display pixel and keeps the converted rows between frames. sync
// compares the size, revision and top row with those of its last call and then converts nothing,
// one row or every row. A row keeps its buffer index in the image, so readers start at top() and
// wrap round at the height.
void WaterfallRing::convertRow(const WaterfallBuffer& buffer, int row) {
    const int src = buffer.width();
    const int dst = m_image.width();
    const uint32_t* in =
        buffer.pixels().data() + static_cast<size_t>(row) * static_cast<size_t>(src);
    auto* out = reinterpret_cast<uint32_t*>(m_image.scanLine(row));
    for (int x = 0; x < dst; ++x) {
        // The centre of the display column in buffer columns.
        const int s = static_cast<int>((static_cast<int64_t>(2 * x + 1) * src) / (2 * dst));
        out[x] = in[std::clamp(s, 0, src - 1)] | 0xff000000u;  // kept opaque
    }
}

void WaterfallRing::sync(const WaterfallBuffer& buffer, quint64 revision, int width) {
    m_lastConverted = 0;
    if (buffer.width() < 1 || buffer.height() < 1 || width < 1) {
        m_image = QImage();
        m_valid = false;
        return;
    }
    const bool sized = m_image.width() == width && m_image.height() == buffer.height();
    if (!sized) {
        m_image = QImage(width, buffer.height(), QImage::Format_ARGB32_Premultiplied);
    }
    const int h = buffer.height();
    // A new row goes in just above the old top, wrapping round: with 4 rows and the top at 0, the
    // next top is 3.
    const bool oneRow =
        m_valid && sized && revision == m_revision + 1 && buffer.top() == (m_top + h - 1) % h;
    if (m_valid && sized && revision == m_revision && buffer.top() == m_top) {
        return;
    }
    if (oneRow) {
        convertRow(buffer, buffer.top());
        m_lastConverted = 1;
    } else {
        for (int r = 0; r < h; ++r) {
            convertRow(buffer, r);
        }
        m_lastConverted = h;
    }
    m_top = buffer.top();
    m_revision = revision;
    m_valid = true;
}

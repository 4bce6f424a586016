// SPDX-License-Identifier: MIT
#pragma once

#include <QImage>

class WaterfallBuffer;

// The waterfall at display width: the engine's 2048-column buffer scaled across once per row as
// rows arrive, in the buffer's own storage order, so each frame converts one row instead of
// copying and smoothing the whole 4 MB picture.
class WaterfallRing {
public:
    // Brings the ring up to the buffer's state for a display `width` device pixels wide. Only
    // the newest row is converted when exactly one row arrived since the last call; anything
    // else (a clear, missed rows, a new width) converts every row.
    void sync(const WaterfallBuffer& buffer, quint64 revision, int width);
    const QImage& image() const { return m_image; }
    int top() const { return m_top; }
    // Rows converted by the last sync (for the benchmark).
    int lastConverted() const { return m_lastConverted; }

private:
    void convertRow(const WaterfallBuffer& buffer, int row);

    QImage m_image;
    int m_top = 0;
    quint64 m_revision = 0;
    bool m_valid = false;
    int m_lastConverted = 0;
};

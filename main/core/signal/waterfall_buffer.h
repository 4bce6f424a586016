// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include <QImage>

// The picture behind a scrolling waterfall: width x height pixels (0xAARRGGBB), one row per pushed
// spectrum, newest on top. The rows never move; only the index of the newest row does.
// Not thread-safe: the owner uses it from the main thread.
class WaterfallBuffer {
public:
    static constexpr uint32_t kEmptyPixel = 0xFF090C13;
    using Palette = std::array<uint32_t, 256>;

    // Sizes below 1 make an empty buffer that ignores pushes and gives a null image.
    WaterfallBuffer(int width, int height);

    int width() const { return m_width; }
    int height() const { return m_height; }
    int top() const { return m_top; }
    // Rows written since the buffer was made (a push of an empty row does not count): a reader
    // that remembers it knows how many rows are new.
    uint64_t pushed() const { return m_pushed; }
    // Times the rows already drawn were cleared or moved sideways (clear(), follow()): a reader
    // that copies only the new rows starts over from the whole picture when it changes.
    uint64_t moves() const { return m_moves; }

    float floorDb() const { return m_floorDb; }
    float ceilDb() const { return m_ceilDb; }
    void setFloorDb(float db) { m_floorDb = db; }
    void setCeilDb(float db) { m_ceilDb = db; }

    // One line of dB values, lowest frequency first, any count. Columns take the strongest of
    // their bins; values that are not finite count as the floor. An empty row changes nothing.
    void push(std::span<const float> rowDb);
    void clear();

    // Keeps the rows under the frequency scale they are drawn against. `startHz` and `spanHz`
    // are the left edge and the width of the span the next rows show. When only the edge moved,
    // the rows move sideways with it (columns that come into view are empty); when the width
    // changed, or the edge moved by the whole width or more, the rows are cleared: they belong to
    // another tuning. The first call, a call while no row is drawn (after a clear) and any call
    // with a span that is not a positive finite number only record. Returns whether the picture
    // changed.
    bool follow(double startHz, double spanHz);

    // The picture newest line first, as 32-bit ARGB words. Null when the buffer is empty.
    QImage image() const;

    // Raw pixel rows in storage order (row `top()` is the newest).
    const std::vector<uint32_t>& pixels() const { return m_pixels; }

    // 256 colours from dark navy through blue, teal, green and yellow to white.
    static const Palette& palette();

private:
    int m_width = 0;
    int m_height = 0;
    std::vector<uint32_t> m_pixels;
    int m_top = 0;
    uint64_t m_pushed = 0;
    uint64_t m_moves = 0;
    bool m_drawn = false;  // a row was pushed since the last clear
    // The span the rows were drawn against; a span of 0 until follow() first records one.
    double m_startHz = 0.0;
    double m_spanHz = 0.0;
    float m_floorDb = -110.0f;
    float m_ceilDb = -30.0f;
};

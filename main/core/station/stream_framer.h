// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

// Cuts the live stream into frames: an 8-byte header (type in byte 0, payload length as an
// unsigned 32-bit little-endian number in bytes 4...7) and the payload. Whole frames are handed
// on in order as soon as their last byte arrives; a partial frame waits for the next chunk.
//
// A header announcing more than kMaxPayload bytes marks the stream as broken (no station sends
// such a frame; waiting for 4 GiB would only grow the buffer): the buffer is emptied and push()
// returns false, and the caller drops the connection. Memory stays bounded by the largest
// accepted frame.
class StreamFramer {
public:
    static constexpr uint32_t kMaxPayload = 16u * 1024u * 1024u;

    // Feeds one chunk; `handle(type, payload)` runs for every whole frame. The payload span is
    // valid only during the call. Returns false when the stream is broken.
    template <typename Handle>
    bool push(std::span<const uint8_t> chunk, Handle&& handle);

    void clear() {
        m_buffer.clear();
        m_start = 0;
    }
    // Bytes of an incomplete frame waiting for more data.
    size_t buffered() const { return m_buffer.size() - m_start; }

private:
    static uint32_t lengthAt(const uint8_t* header) {
        uint32_t length;
        std::memcpy(&length, header + 4, 4);
        return length;
    }

    // Handles the whole frames of [data, data + size); returns the bytes consumed, or
    // SIZE_MAX when the stream is broken.
    template <typename Handle>
    size_t cut(const uint8_t* data, size_t size, Handle& handle);

    std::vector<uint8_t> m_buffer;
    size_t m_start = 0;  // first unconsumed byte of m_buffer
};

template <typename Handle>
size_t StreamFramer::cut(const uint8_t* data, size_t size, Handle& handle) {
    size_t at = 0;
    while (size - at >= 8) {
        const uint32_t length = lengthAt(data + at);
        if (length > kMaxPayload) {
            return SIZE_MAX;
        }
        if (size - at - 8 < length) {
            break;
        }
        handle(data[at], std::span<const uint8_t>(data + at + 8, length));
        at += 8 + static_cast<size_t>(length);
    }
    return at;
}

template <typename Handle>
bool StreamFramer::push(std::span<const uint8_t> chunk, Handle&& handle) {
    if (buffered() == 0) {
        // Nothing pending: cut straight from the chunk and keep only its tail.
        clear();
        const size_t used = cut(chunk.data(), chunk.size(), handle);
        if (used == SIZE_MAX) {
            return false;
        }
        m_buffer.assign(chunk.begin() + static_cast<std::ptrdiff_t>(used), chunk.end());
        return true;
    }
    // Complete the pending frame first, then carry on in the chunk itself.
    m_buffer.insert(m_buffer.end(), chunk.begin(), chunk.end());
    const size_t used = cut(m_buffer.data() + m_start, m_buffer.size() - m_start, handle);
    if (used == SIZE_MAX) {
        clear();
        return false;
    }
    m_start += used;
    // Drop the consumed bytes in one step.
    if (m_start > 0) {
        m_buffer.erase(m_buffer.begin(), m_buffer.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    return true;
}

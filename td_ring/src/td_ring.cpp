// SPDX-License-Identifier: MIT
#include "td_ring.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Largest ring we make: 2^60 floats, so capacity x sizeof(float) cannot overflow a size_t and the
// doubling loop in td_ring_create always ends.
constexpr uint64_t kMaxCapacity = uint64_t{1} << 60;

// Exact: 2^-15 is a power of two, so v * kScale equals v / 32768 for every int16_t.
constexpr float kScale = 1.0f / 32768.0f;

void convertI16(float* __restrict dst, const int16_t* __restrict src, size_t n) {
#pragma omp simd
    for (size_t i = 0; i < n; ++i) {
        dst[i] = static_cast<float>(src[i]) * kScale;
    }
}

}  // namespace

// Field order: buffer, mask, write index, read index, dropped. The producer's and the consumer's
// indices sit on cache lines of their own so the two threads do not bounce one line between them.
struct td_ring {
    float* buffer = nullptr;
    uint64_t mask = 0;
    alignas(64) std::atomic<uint64_t> write{0};
    alignas(64) std::atomic<uint64_t> read{0};
    alignas(64) std::atomic<uint64_t> dropped{0};
};

extern "C" {

td_ring_t* td_ring_create(size_t capacity) {
    if (static_cast<uint64_t>(capacity) > kMaxCapacity) {
        return nullptr;
    }
    uint64_t cap = 1;
    while (cap < capacity) {
        cap <<= 1;
    }
    auto* ring = new (std::nothrow) td_ring;
    if (ring == nullptr) {
        return nullptr;
    }
    // Zeroed by writing, not by calloc: calloc hands out untouched zero pages of a large buffer,
    // and each first write into one would then fault on the producer's thread (the USB thread,
    // 32,768 faults for the 128 MiB I/Q ring). Writing here commits the pages once, up front.
    void* mem = nullptr;
    const size_t bytes = static_cast<size_t>(cap) * sizeof(float);
    if (posix_memalign(&mem, 64, bytes) != 0 || mem == nullptr) {
        delete ring;
        return nullptr;
    }
    std::memset(mem, 0, bytes);
    ring->buffer = static_cast<float*>(mem);
    ring->mask = cap - 1;
    return ring;
}

void td_ring_destroy(td_ring_t* ring) {
    if (ring == nullptr) {
        return;
    }
    std::free(ring->buffer);
    delete ring;
}

void td_ring_reset(td_ring_t* ring) {
    if (ring == nullptr) {
        return;
    }
    ring->write.store(0, std::memory_order_seq_cst);
    ring->read.store(0, std::memory_order_seq_cst);
    ring->dropped.store(0, std::memory_order_seq_cst);
}

uint64_t td_ring_capacity(const td_ring_t* ring) {
    return ring == nullptr ? 0 : ring->mask + 1;
}

uint64_t td_ring_available(const td_ring_t* ring) {
    if (ring == nullptr) {
        return 0;
    }
    // Read index first: it is ours (the consumer's), so the difference can never go negative.
    const uint64_t r = ring->read.load(std::memory_order_relaxed);
    const uint64_t w = ring->write.load(std::memory_order_acquire);
    return w - r;
}

uint64_t td_ring_dropped(const td_ring_t* ring) {
    return ring == nullptr ? 0 : ring->dropped.load(std::memory_order_relaxed);
}

// Space check shared by both writes: returns how many of n fit and counts the rest as dropped.
static size_t reserve(td_ring_t* ring, uint64_t w, size_t n) {
    const uint64_t r = ring->read.load(std::memory_order_acquire);
    const uint64_t space = ring->mask + 1 - (w - r);
    if (n > space) {
        ring->dropped.fetch_add(n - space, std::memory_order_relaxed);
        n = static_cast<size_t>(space);
    }
    return n;
}

size_t td_ring_write(td_ring_t* ring, const float* src, size_t n) {
    if (ring == nullptr || src == nullptr || n == 0) {
        return 0;
    }
    const uint64_t w = ring->write.load(std::memory_order_relaxed);
    n = reserve(ring, w, n);
    if (n == 0) {
        return 0;
    }
    const uint64_t pos = w & ring->mask;
    const size_t first = static_cast<size_t>(std::min<uint64_t>(n, ring->mask + 1 - pos));
    std::memcpy(ring->buffer + pos, src, first * sizeof(float));
    if (n > first) {
        std::memcpy(ring->buffer, src + first, (n - first) * sizeof(float));
    }
    ring->write.store(w + n, std::memory_order_release);
    return n;
}

size_t td_ring_write_i16(td_ring_t* ring, const int16_t* src, size_t n) {
    if (ring == nullptr || src == nullptr || n == 0) {
        return 0;
    }
    const uint64_t w = ring->write.load(std::memory_order_relaxed);
    n = reserve(ring, w, n);
    if (n == 0) {
        return 0;
    }
    const uint64_t pos = w & ring->mask;
    const size_t first = static_cast<size_t>(std::min<uint64_t>(n, ring->mask + 1 - pos));
    convertI16(ring->buffer + pos, src, first);
    convertI16(ring->buffer, src + first, n - first);
    ring->write.store(w + n, std::memory_order_release);
    return n;
}

size_t td_ring_read(td_ring_t* ring, float* dst, size_t n) {
    if (ring == nullptr || dst == nullptr || n == 0) {
        return 0;
    }
    const uint64_t r = ring->read.load(std::memory_order_relaxed);
    const uint64_t w = ring->write.load(std::memory_order_acquire);
    n = static_cast<size_t>(std::min<uint64_t>(n, w - r));
    if (n == 0) {
        return 0;
    }
    const uint64_t pos = r & ring->mask;
    const size_t first = static_cast<size_t>(std::min<uint64_t>(n, ring->mask + 1 - pos));
    std::memcpy(dst, ring->buffer + pos, first * sizeof(float));
    if (n > first) {
        std::memcpy(dst + first, ring->buffer, (n - first) * sizeof(float));
    }
    ring->read.store(r + n, std::memory_order_release);
    return n;
}

void td_ring_rx_callback(const int16_t* iq, size_t pairs, void* user) {
    // Two values per pair; a count that would overflow is cut to what a size_t can say, and the
    // ring drops everything beyond its capacity anyway.
    const size_t n = pairs > SIZE_MAX / 2 ? SIZE_MAX : pairs * 2;
    td_ring_write_i16(static_cast<td_ring_t*>(user), iq, n);
}

}  // extern "C"

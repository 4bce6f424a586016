// SPDX-License-Identifier: MIT
#include "alloc_meter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {

// Replaces the global new and delete so that each block counts at its usable size, which may
// exceed the size asked for. The counters are atomic and shared by all threads, so a peak includes
// what other threads allocate meanwhile.
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_base{0};
std::atomic<std::size_t> g_peak{0};

void* take(std::size_t size) {
    // malloc(0) may return null, which would look like a failed allocation.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (!p) {
        throw std::bad_alloc();
    }
    const std::size_t live = g_live.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
    std::size_t peak = g_peak.load();
    // A failed exchange reloads `peak`, so the loop ends once this value is stored or another
    // thread has recorded one at least as high.
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
    return p;
}

void give(void* p) {
    if (p) {
        g_live.fetch_sub(malloc_usable_size(p));
        std::free(p);
    }
}

}  // namespace

void* operator new(std::size_t size) {
    return take(size);
}
void* operator new[](std::size_t size) {
    return take(size);
}
void operator delete(void* p) noexcept {
    give(p);
}
void operator delete[](void* p) noexcept {
    give(p);
}
void operator delete(void* p, std::size_t) noexcept {
    give(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    give(p);
}

namespace allocmeter {

void reset() {
    g_base.store(g_live.load());
    g_peak.store(g_live.load());
}

std::size_t peakAboveReset() {
    const std::size_t peak = g_peak.load();
    const std::size_t base = g_base.load();
    return peak > base ? peak - base : 0;
}

}  // namespace allocmeter

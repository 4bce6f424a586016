// SPDX-License-Identifier: MIT
// Steady state allocates nothing: after a warm-up block as large as any that follows, no kernel
// call reaches malloc, calloc, realloc or operator new. The kernels' calls to the C allocator are
// counted through the linker's --wrap (see CMakeLists.txt); operator new is replaced here.
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {
std::atomic<bool> g_counting{false};
std::atomic<long> g_allocations{0};

void count() {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations.fetch_add(1, std::memory_order_relaxed);
    }
}

// Counts allocations made between construction and allocations().
class AllocationCounter {
public:
    AllocationCounter() {
        g_allocations = 0;
        g_counting = true;
    }
    ~AllocationCounter() { g_counting = false; }
    long allocations() const { return g_allocations.load(); }
};
}  // namespace

extern "C" {
void* __real_malloc(size_t n);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t n);
void* __wrap_malloc(size_t n) {
    count();
    return __real_malloc(n);
}
void* __wrap_calloc(size_t n, size_t size) {
    count();
    return __real_calloc(n, size);
}
void* __wrap_realloc(void* p, size_t n) {
    count();
    return __real_realloc(p, n);
}
}

// The replacements pair malloc with free on purpose; GCC cannot see that they match.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(size_t n) {
    count();
    if (void* p = std::malloc(n == 0 ? 1 : n)) {
        return p;
    }
    throw std::bad_alloc();
}
void* operator new[](size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, size_t) noexcept {
    std::free(p);
}
#pragma GCC diagnostic pop

namespace {

// Block sizes after the warm-up: odd, small and the largest the DSP thread reads.
const size_t kSizes[] = {32768, 1, 7, 4097, 333, 32768, 12345, 2, 30000, 32767};

TEST(SteadyState, DemodulatorAllocatesNothingAfterTheLargestBlock) {
    for (msid_mode_t mode = 0; mode < MSID_MODE_COUNT; ++mode) {
        SCOPED_TRACE(mode);
        msid_demod_t* d = msid_demod_new(2'400'000.0);
        msid_demod_set_mode(d, mode, 0.0);
        msid_demod_set_offset(d, 100000.0);
        std::vector<float> iq(2 * 32768, 0.0f);
        sig::addNoise(iq, 0.1, 1);
        std::vector<float> out(32768);
        msid_demod_process(d, iq.data(), 32768, out.data(), out.size());
        {
            AllocationCounter counter;
            for (size_t n : kSizes) {
                msid_demod_process(d, iq.data(), n, out.data(), out.size());
                msid_demod_set_offset(d, 100000.0 + static_cast<double>(n));
                size_t count = 0;
                msid_demod_mpx(d, &count);
            }
            msid_demod_set_mode(d, mode, 5000.0);
            msid_demod_reset(d);
            msid_demod_process(d, iq.data(), 32768, out.data(), out.size());
            EXPECT_EQ(counter.allocations(), 0);
        }
        msid_demod_free(d);
    }
}

TEST(SteadyState, SpectrumAllocatesNothingAfterCreation) {
    const unsigned n = 4096;
    msid_spectrum_t* s = msid_spectrum_new(n);
    std::vector<float> iq(2 * n * 4, 0.0f);
    sig::addNoise(iq, 0.1, 2);
    std::vector<float> out(n);
    {
        AllocationCounter counter;
        for (int k = 0; k < 5; ++k) {
            msid_spectrum_process(s, iq.data(), out.data());
            msid_spectrum_average(s, iq.data(), 4, out.data());
            msid_spectrum_envelope_cv(s, 100, 300);
        }
        EXPECT_EQ(counter.allocations(), 0);
    }
    msid_spectrum_free(s);
}

TEST(SteadyState, ModeSAndRdsAllocateNothingAfterWarmUp) {
    msid_modes_t* m = msid_modes_new(nullptr, nullptr);
    msid_rds_t* r = msid_rds_new();
    std::vector<float> iq(2 * 32768, 0.0f);
    sig::addNoise(iq, 0.1, 3);
    std::vector<float> mpx(iq.begin(), iq.begin() + 32768);
    // Two calls: the buffer then holds the kept tail plus the largest block.
    msid_modes_process_iq(m, iq.data(), 32768);
    msid_modes_process_iq(m, iq.data(), 32768);
    msid_rds_process(r, mpx.data(), 32768);
    msid_rds_process(r, mpx.data(), 32768);
    {
        AllocationCounter counter;
        for (size_t n : kSizes) {
            msid_modes_process_iq(m, iq.data(), n);
            msid_modes_process_mag(m, mpx.data(), n);
            msid_rds_process(r, mpx.data(), n);
        }
        msid_rds_info_t info;
        msid_rds_info(r, &info);
        EXPECT_EQ(counter.allocations(), 0);
    }
    msid_rds_free(r);
    msid_modes_free(m);
}

// The counter itself works: the kernels' own allocations are seen.
TEST(SteadyState, CounterSeesKernelAllocations) {
    AllocationCounter counter;
    msid_rds_t* r = msid_rds_new();
    EXPECT_GT(counter.allocations(), 0);
    msid_rds_free(r);
}

}  // namespace

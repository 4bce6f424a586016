// SPDX-License-Identifier: MIT
#include "msi_simd.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace {

// Decides which vector paths may run: CPU and environment answers are cached at first use, while
// this switch is read on every AVX2 query.
std::atomic<bool> g_forced{false};

bool environmentForcesBaseline() {
    const char* v = std::getenv("MSI_FORCE_BASELINE");
    // The text is compared, not parsed, so "00" or "false" also forces the baseline.
    return v != nullptr && v[0] != '\0' && std::strcmp(v, "0") != 0;
}

}  // namespace

extern "C" {

int msi_core_cpu_supports_avx2(void) {
#if MSI_X86_DISPATCH
    // __builtin_cpu_init first: this may run before libgcc's own constructor has.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
#else
    return 0;
#endif
}

int msi_core_cpu_has_avx2(void) {
    static const bool usable = msi_core_cpu_supports_avx2() && !environmentForcesBaseline();
    // Relaxed order suffices because the flag publishes no other data.
    return usable && !g_forced.load(std::memory_order_relaxed);
}

void msi_core_force_baseline(int force) {
    g_forced.store(force != 0, std::memory_order_relaxed);
}

int msi_core_cpu_has_ssse3(void) {
#if MSI_X86_DISPATCH
    // Neither MSI_FORCE_BASELINE nor g_forced affects this answer.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return has;
#else
    return 0;
#endif
}

}  // extern "C"

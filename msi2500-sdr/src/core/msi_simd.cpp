// SPDX-License-Identifier: MIT
#include "msi_simd.h"

extern "C" {

int msi_core_cpu_has_avx2(void) {
#if MSI_X86_DISPATCH
    // __builtin_cpu_init first: this may run before libgcc's own constructor has.
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
    return has;
#else
    return 0;
#endif
}

int msi_core_cpu_has_ssse3(void) {
#if MSI_X86_DISPATCH
    static const bool has = (__builtin_cpu_init(), __builtin_cpu_supports("ssse3"));
    return has;
#else
    return 0;
#endif
}

}  // extern "C"

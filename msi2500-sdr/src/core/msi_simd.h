// SPDX-License-Identifier: MIT
/* Vector variants of the sample loops (internal to msi_core).
 *
 * The build targets baseline x86-64 (SSE2), where widening 16-bit samples to 32 and 64 bits costs
 * several shuffles per vector. Each hot loop is written once as an always-inline body and
 * compiled twice, for the baseline and for AVX2; a plain branch on a cached CPU check picks one
 * per call (calls are per delivery, not per sample). No ifunc resolvers: those run before the
 * sanitizer runtimes start and crash instrumented builds. Measured on bench/core: delivery went
 * from 110-150 to 425-500 M pairs/s.
 */
#ifndef MSI_SIMD_H
#define MSI_SIMD_H

#include <stdint.h>

#if defined(__x86_64__) && defined(__GNUC__)
#define MSI_X86_DISPATCH 1
#else
#define MSI_X86_DISPATCH 0
#endif

#define MSI_KERNEL_BODY inline __attribute__((always_inline))

/* MSI_DISPATCH_AVX2(name, (params), (args)) defines `void name(params)` running nameBody(args),
   compiled for AVX2 when the CPU has it. */
#if MSI_X86_DISPATCH
#define MSI_DISPATCH_AVX2(name, params, args)                \
    __attribute__((target("avx2"))) void name##Avx2 params { \
        name##Body args;                                     \
    }                                                        \
    void name params {                                       \
        if (msi_core_cpu_has_avx2()) {                       \
            name##Avx2 args;                                 \
            return;                                          \
        }                                                    \
        name##Body args;                                     \
    }
#else
#define MSI_DISPATCH_AVX2(name, params, args) \
    void name params {                        \
        name##Body args;                      \
    }
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 1 when the AVX2 paths run: the CPU has AVX2, MSI_FORCE_BASELINE is not set to a non-empty value
   other than "0" in the environment, and msi_core_force_baseline(1) is not in effect. The CPU and
   environment checks run once, then are cached. Any thread. */
int msi_core_cpu_has_avx2(void);
/* 1 when the CPU itself has AVX2, whatever is forced (tests use it to skip comparisons). */
int msi_core_cpu_supports_avx2(void);
/* Test hook: 1 makes every dispatched loop take its baseline body until called with 0. */
void msi_core_force_baseline(int force);
int msi_core_cpu_has_ssse3(void);

/* Unpacks the 1008 sample bytes of a format 3 block (in = block + 16) into 768 values with plain
   scalar code. The library uses a vector version where the CPU has one; this is its reference
   and the fallback. */
void msi_core_unpack10_portable(const uint8_t* in, int16_t* out);

#ifdef __cplusplus
}
#endif

#endif /* MSI_SIMD_H */

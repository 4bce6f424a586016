// SPDX-License-Identifier: MIT
/* Vector variants of the sample loops (internal to msi_core).
 *
 * The build targets baseline x86-64 (SSE2), where widening 16-bit samples to 32 and 64 bits costs
 * several shuffles per vector. The hot loops are also compiled for AVX2 and chosen once at load
 * time by the dynamic linker (ifunc), so one binary runs everywhere and uses the wider units
 * where they exist. Measured on the delivery benchmark: see bench/core/delivery_bench.cpp.
 */
#ifndef MSI_SIMD_H
#define MSI_SIMD_H

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__) && defined(__linux__)
#define MSI_HOT_LOOP __attribute__((target_clones("avx2", "default")))
#else
#define MSI_HOT_LOOP
#endif

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Unpacks the 1008 sample bytes of a format 3 block (in = block + 16) into 768 values with plain
   scalar code. The library uses a vector version where the CPU has one; this is its reference
   and the fallback. */
void msi_core_unpack10_portable(const uint8_t* in, int16_t* out);

#ifdef __cplusplus
}
#endif

#endif /* MSI_SIMD_H */

// SPDX-License-Identifier: MIT
// MSIEMU_WIDE gives a per-sample loop an AVX2 copy, picked when the library loads: twice the
// lanes of the baseline's SSE2 for the same operations, so the same values come out. Internal to
// the emulator.
//
// Not under the sanitizers: the copy is picked by a resolver that runs while the program is being
// loaded, before their runtimes are up, and their instrumentation crashes it there.
#pragma once

#if defined(__x86_64__) && defined(__GNUC__) && !defined(__AVX2__) \
    && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define MSIEMU_WIDE __attribute__((target_clones("avx2", "default")))
#else
#define MSIEMU_WIDE
#endif

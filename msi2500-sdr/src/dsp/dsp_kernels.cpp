// SPDX-License-Identifier: MIT
#include "dsp_kernels.h"

#include <bit>
#include <cstdint>
#include <cstring>

#include "dsp_internal.h"
#include "msi_simd.h"

#if MSI_X86_DISPATCH
#include <immintrin.h>
#endif

// Eight-float vectors cross no call boundary (every body is inlined into its entry point), so
// the ABI note GCC gives for vector arguments without AVX does not apply.
#pragma GCC diagnostic ignored "-Wpsabi"

namespace msid::kernels {

namespace baseline {
// The bodies are compiled once in each namespace under these settings, which are undefined after
// the include so that the second set can reuse the names.
#define MSID_LANES 4
#define MSID_MADDV(a, b, c) ((a) * (b) + (c))
#define MSID_MADD1(a, b, c) ((a) * (b) + (c))
#define MSID_FIR_BLOCK 32
#include "dsp_kernel_bodies.inc"
#undef MSID_LANES
#undef MSID_MADDV
#undef MSID_MADD1
#undef MSID_FIR_BLOCK
}  // namespace baseline

#if MSI_X86_DISPATCH
#pragma GCC push_options
#pragma GCC target("avx2,fma")
namespace avx2 {
// Everything up to pop_options may use AVX2 and FMA instructions, so it may run only after
// use_avx2_fma() has returned true.
#define MSID_LANES 8
#define MSID_MADDV(a, b, c) _mm256_fmadd_ps((a), (b), (c))
#define MSID_MADD1(a, b, c) __builtin_fmaf((a), (b), (c))
#define MSID_FIR_BLOCK 64
#include "dsp_kernel_bodies.inc"
#undef MSID_LANES
#undef MSID_MADDV
#undef MSID_MADD1
#undef MSID_FIR_BLOCK
}  // namespace avx2
#pragma GCC pop_options

// The FMA answer is found once and kept, but on a CPU with FMA the core is asked about AVX2 at
// each call, so a change in its answer applies from the next kernel call.
bool use_avx2_fma() {
    static const bool fma = (__builtin_cpu_init(), __builtin_cpu_supports("fma"));
    return fma && msi_core_cpu_has_avx2() != 0;
}

// Each entry point runs the AVX2+FMA body when use_avx2_fma(), else the baseline one (a plain
// call: the AVX2 bodies cannot inline into code built for the baseline).
#define MSID_DISPATCH(name, body, args) \
    if (use_avx2_fma()) {               \
        return avx2::body args;         \
    }                                   \
    return baseline::body args;
#else
bool use_avx2_fma() {
    return false;
}
// args brings its own parentheses and becomes the argument list of the call; the semicolon is part
// of the macro, so its uses carry none.
#define MSID_DISPATCH(name, body, args) return baseline::body args;
#endif

void mix(float* i_data, float* q_data, size_t n, const float* ct, const float* st, float c0,
         float s0, float di, float dq) {
    MSID_DISPATCH(mix, mixBody, (i_data, q_data, n, ct, st, c0, s0, di, dq))
}

// With length 5 and factor 2, h0 h2 h4 go to phases and h1 h3 to phases + stride; a stride of 3 is
// the least that keeps them all.
void split_phases(const float* history, size_t length, size_t factor, size_t stride,
                  float* phases) {
    MSID_DISPATCH(split_phases, splitPhasesBody, (history, length, factor, stride, phases))
}

void fir_phases(const float* phases, size_t stride, const float* taps, int tap_count, int factor,
                size_t outputs, float* out) {
    MSID_DISPATCH(fir_phases, firPhasesBody,
                  (phases, stride, taps, tap_count, factor, outputs, out))
}

void discriminate(const float* si, const float* sq, size_t n, float pi, float pq, float scale,
                  float* out) {
    MSID_DISPATCH(discriminate, discriminateBody, (si, sq, n, pi, pq, scale, out))
}

double power_sum(const float* i_data, const float* q_data, size_t n) {
    MSID_DISPATCH(power_sum, powerSumBody, (i_data, q_data, n))
}

void finite_sums(const float* iq, size_t n, double* sum_i,
                 double* sum_q){MSID_DISPATCH(finite_sums, finiteSumsBody, (iq, n, sum_i, sum_q))}

size_t centre_mix(const float* iq, size_t n, float* i_out, float* q_out, const float* ct,
                  const float* st, float c0, float s0, float di, float dq, bool rotate) {
    MSID_DISPATCH(centre_mix, centreMixBody, (iq, n, i_out, q_out, ct, st, c0, s0, di, dq, rotate))
}

// The last value read is x[(outputs - 1) x factor + count - 1]: x[10] for count 8, factor 3 and 2
// outputs. Values under the zero taps count too, since zero times infinity or NaN is NaN.
void fir_direct(const float* x, const float* taps, int count, int factor, size_t outputs,
                float* out) {
    MSID_DISPATCH(fir_direct, firDirectBody, (x, taps, count, factor, outputs, out))
}

void iq_sums(const float* iq, size_t n, double* sum_i, double* sum_q) {
    MSID_DISPATCH(iq_sums, iqSumsBody, (iq, n, sum_i, sum_q))
}

void window_pairs(const float* iq, size_t n, const float* w, float mi, float mq, float* out) {
    MSID_DISPATCH(window_pairs, windowPairsBody, (iq, n, w, mi, mq, out))
}

void complex_power(const float* c, float* p, size_t n, bool accumulate) {
    MSID_DISPATCH(complex_power, complexPowerBody, (c, p, n, accumulate))
}

// The floor of 1e-14 makes -140 dB the lowest result, zero power included.
void power_to_db(const float* in, float scale, float* out, size_t n) {
    MSID_DISPATCH(power_to_db, powerToDbBody, (in, scale, out, n))
}

void complex_to_db(const float* c, float scale, float* out, size_t n) {
    MSID_DISPATCH(complex_to_db, complexToDbBody, (c, scale, out, n))
}

// out brings new values in and takes averages out: with a = 0.75, an average of -100 and a new
// value of -80 both end as -95.
void smooth_db(float* avg, float* out, float a, size_t n) {
    MSID_DISPATCH(smooth_db, smoothDbBody, (avg, out, a, n))
}

}  // namespace msid::kernels

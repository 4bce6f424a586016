// SPDX-License-Identifier: MIT
// The msid hot loops behind a run-time choice between a baseline x86-64 body and an AVX2+FMA
// one, the same mechanism as the receiver core's (a cached CPU check per call, no load-time
// clones, MSI_FORCE_BASELINE / msi_core_force_baseline select the baseline). Both bodies come
// from one source (dsp_kernel_bodies.inc) and agree bit for bit except where a multiply-add is
// fused: the decimating FIR and the oscillator's rotation. Nothing here allocates.
#ifndef MSID_DSP_KERNELS_H
#define MSID_DSP_KERNELS_H

#include <cstddef>

namespace msid::kernels {

// 1 when the AVX2+FMA bodies run (the CPU has both and the baseline is not forced).
bool use_avx2_fma();

// In place: subtract (di, dq), then multiply by (c0 + j s0)(ct[k] + j st[k]).
void mix(float* i_data, float* q_data, size_t n, const float* ct, const float* st, float c0,
         float s0, float di, float dq);
// Phase r < factor of the first `length` history values goes to phases + r x stride
// (history[m x factor + r] for every such index below length, at most stride of them).
void split_phases(const float* history, size_t length, size_t factor, size_t stride, float* phases);
// out[k] = sum over taps p = j x factor + r of taps[p] x phase_r[k + j], for k < outputs. The
// taps must be symmetric (each mirrored pair shares one multiply).
void fir_phases(const float* phases, size_t stride, const float* taps, int tap_count, int factor,
                size_t outputs, float* out);

// out[k] = fast_atan2 of the phase step into sample k, times scale; (pi, pq) precedes sample 0.
void discriminate(const float* si, const float* sq, size_t n, float pi, float pq, float scale,
                  float* out);
// Sum of i^2 + q^2, 64-bit.
double power_sum(const float* i_data, const float* q_data, size_t n);

// Sums of the I and of the Q values of n interleaved pairs, non-finite values taken as 0, 64-bit.
void finite_sums(const float* iq, size_t n, double* sum_i, double* sum_q);
// Splits n interleaved pairs into i and q (non-finite values zeroed), subtracts (di, dq) and, when
// rotate is set, multiplies by (c0 + j s0)(ct[k] + j st[k]). Returns how many pairs held a
// non-finite value.
size_t centre_mix(const float* iq, size_t n, float* i_out, float* q_out, const float* ct,
                  const float* st, float c0, float s0, float di, float dq, bool rotate);
// out[k] = sum over p < count of taps[p] x x[k x factor + p] for k < outputs; count is a multiple
// of 8 (zero taps at the end) and x must be finite up to the last value read.
void fir_direct(const float* x, const float* taps, int count, int factor, size_t outputs,
                float* out);

// Sums of the I and of the Q values of n interleaved pairs, 64-bit.
void iq_sums(const float* iq, size_t n, double* sum_i, double* sum_q);
// out holds the n pairs (I - mi) w[k], (Q - mq) w[k], interleaved.
void window_pairs(const float* iq, size_t n, const float* w, float mi, float mq, float* out);
// p[k] = re^2 + im^2 of n interleaved complex values, or p[k] += that when accumulate is set.
void complex_power(const float* c, float* p, size_t n, bool accumulate);
// out[k] = 10 log10(max(in[k] x scale, 1e-14)); NaN stays NaN, +inf stays +inf.
void power_to_db(const float* in, float scale, float* out, size_t n);
// The same for the power re^2 + im^2 of n interleaved complex values.
void complex_to_db(const float* c, float scale, float* out, size_t n);
// avg[k] = avg[k] a + out[k] (1 - a), then out[k] = avg[k]; a non-finite new value keeps the
// average.
void smooth_db(float* avg, float* out, float a, size_t n);

}  // namespace msid::kernels

#endif  // MSID_DSP_KERNELS_H

// SPDX-License-Identifier: MIT
// Building blocks shared by the msid kernels: growable work buffers, the windowed-sinc decimator,
// the table-driven oscillator, vectorisable log10/atan2, and the FFT planner lock.
#ifndef MSID_DSP_INTERNAL_H
#define MSID_DSP_INTERNAL_H

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace msid {

// ---- growable buffers ------------------------------------------------------------------------

// A float buffer owned by a handle: grows by doubling from 1024 values, never shrinks.
struct Buffer {
    float* data = nullptr;
    size_t capacity = 0;
};

// Makes b hold at least `need` floats, keeping its contents. false when memory runs out (b is
// then unchanged).
bool grow(Buffer& b, size_t need);
void release(Buffer& b);

// ---- filter design and decimation -----------------------------------------------------------

// Blackman-windowed sinc low-pass, unit gain at 0 Hz (the design of msid_lowpass).
void design_lowpass(float* taps, int count, double cutoff_hz, double rate_hz);

// Decimating FIR: output k = sum_p history[k * factor + p] * taps[p]. The filters are symmetric,
// so correlation equals convolution. Input that does not complete an output waits in history.
struct Decimator {
    float* taps = nullptr;
    int tap_count = 0;
    int factor = 1;
    Buffer history;  // always holds at least tap_count - 1 samples
    size_t history_length = 0;
    // Factors 1 and 2: the history split into `factor` phase streams, so the filter runs across
    // outputs with contiguous loads (no per-output horizontal sums) and each mirrored pair of the
    // symmetric taps shares one multiply: output k = sum over taps p of
    // phase[p mod factor][k + p / factor] x taps[p].
    Buffer phases;
    // Factors of 3 and more skip the split (it costs as much as the filter there) and take each
    // output as a dot product along the taps, which are padded with zeros to a multiple of 8; the
    // history then keeps kDecimSlack zeros after its end for the padded reads.
    float* direct_taps = nullptr;
    int direct_count = 0;
};

constexpr size_t kDecimSlack = 8;

// Builds taps for cutoff/rate and a history of tap_count - 1 zeros. false when out of memory.
bool decim_init(Decimator& d, int tap_count, int factor, double cutoff_hz, double rate_hz);
void decim_free(Decimator& d);
void decim_reset(Decimator& d);
// Redesigns the taps in place; the history stays.
void decim_retune(Decimator& d, double cutoff_hz, double rate_hz);
// Makes sure appending `count` inputs needs no allocation. false when out of memory.
bool decim_reserve(Decimator& d, size_t count);
// Appends `count` inputs and writes the outputs they complete; returns their number. Call
// decim_reserve first: this never allocates (returns 0 when the history is too small).
size_t decim_run(Decimator& d, const float* in, size_t count, float* out);
// Where the next inputs go when a caller writes them straight into the history (room for the
// count given to decim_reserve), and the run over `count` inputs written there.
inline float* decim_input(Decimator& d) {
    return d.history.data + d.history_length;
}
size_t decim_push(Decimator& d, size_t count, float* out);
// Largest number of outputs decim_run can produce for `count` inputs.
inline size_t decim_max_out(const Decimator& d, size_t count) {
    return (count + static_cast<size_t>(d.factor) - 1) / static_cast<size_t>(d.factor) + 1;
}

// ---- oscillator ------------------------------------------------------------------------------

constexpr int kOscTable = 4096;

// Multiplies samples by exp(j (phase + i step)). Tables of cos/sin(i step) replace per-sample
// trigonometry; the phase (64-bit, within -pi..pi) carries across calls.
struct Oscillator {
    double phase = 0.0;
    double step = 0.0;        // radians per sample; 0 = no shift
    double table_step = 0.0;  // step the tables were built for
    bool tables_built = false;
    float cos_table[kOscTable];
    float sin_table[kOscTable];
};

// Builds the tables for the current step unless they are up to date.
void osc_tables(Oscillator& o);
void osc_run(Oscillator& o, float* i_data, float* q_data, size_t count);

// ---- the demodulator's first stage ----------------------------------------------------------

// Inputs per pass of the first stage: the centred, mixed I and Q of one chunk stay in L1 between
// the oscillator and the channel filter.
constexpr size_t kChannelChunk = 2048;

// n interleaved pairs, non-finite values zeroed, minus (dc_i, dc_q), through the oscillator and
// the channel decimators in one sweep of kChannelChunk pairs at a time (the decimators need
// decim_reserve(kChannelChunk)). Writes the outputs to out_i and out_q and returns their number;
// *bad gets how many pairs held a non-finite value. The oscillator's table blocks start at the
// first pair, as osc_run's do.
size_t channel_stage(Oscillator& o, Decimator& dec_i, Decimator& dec_q, const float* iq, size_t n,
                     float dc_i, float dc_q, float* out_i, float* out_q, size_t* bad);

// ---- vector helpers --------------------------------------------------------------------------

// x when finite, else 0. (x - x) is 0 exactly for finite x and NaN otherwise; written this way
// it vectorises.
inline float finite_or_zero(float x) {
    return (x - x) == 0.0f ? x : 0.0f;
}

// Mean of i^2 + q^2 in dB (64-bit sum, floored at 1e-14); -120 for n = 0.
float mean_power_db(const float* i_data, const float* q_data, size_t n);

// Float atan2 accurate to a few ulp, written to vectorise (no calls, no branches).
inline float fast_atan2(float y, float x) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    const float mx = ax > ay ? ax : ay;
    const float mn = ax > ay ? ay : ax;
    float a = mx > 0.0f ? mn / mx : 0.0f;  // 0..1
    // Reduce 0..1 to -tan(pi/8)..tan(pi/8) around pi/4.
    const bool upper = a > 0.41421356f;
    const float base = upper ? 0.78539816f : 0.0f;
    a = upper ? (a - 1.0f) / (a + 1.0f) : a;
    const float z = a * a;
    float r = ((((8.05374449538e-2f * z - 1.38776856032e-1f) * z + 1.99777106478e-1f) * z
                - 3.33329491539e-1f)
                   * z * a
               + a)
              + base;
    r = ay > ax ? 1.57079633f - r : r;
    r = x < 0.0f ? 3.14159265f - r : r;
    r = std::signbit(y) ? -r : r;
    // NaN in, NaN out (the squelch and the tests rely on it).
    return (x == x && y == y) ? r : x + y;
}

// ---- FFT planner -----------------------------------------------------------------------------

// FFTW's planner is not thread-safe; every plan creation and destruction in this library holds
// this lock, and the planner is also made thread-safe for other users in the process.
std::mutex& fft_planner_lock();

}  // namespace msid

#endif  // MSID_DSP_INTERNAL_H

// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include <fftw3.h>

#include "dsp_internal.h"
#include "dsp_kernels.h"
#include "msid.h"

namespace msid {

// Signal-processing primitives shared by the demodulator: growable float buffers, low-pass design,
// streaming FIR decimators, a table-driven oscillator and a power measure. A decimator is
// initialised, reserved for its largest block, then fed either by decim_run or by writing at
// decim_input and calling decim_push. Samples that don't yet make an output wait at the front of
// its history, so block boundaries leave no seam. Retuning replaces only the taps, and the
// oscillator likewise carries its phase from call to call.
bool grow(Buffer& b, size_t need) {
    if (need <= b.capacity) {
        return true;
    }
    size_t cap = b.capacity == 0 ? 1024 : b.capacity;
    while (cap < need) {
        // Checked before doubling, so the byte count passed to realloc can't wrap.
        if (cap > SIZE_MAX / 2 / sizeof(float)) {
            return false;
        }
        cap *= 2;
    }
    // realloc keeps the contents, which a decimator's pending history relies on, and on failure b
    // still owns its old block. Success may move the data, so earlier pointers into it go stale.
    void* p = std::realloc(b.data, cap * sizeof(float));
    if (p == nullptr) {
        return false;
    }
    b.data = static_cast<float*>(p);
    b.capacity = cap;
    return true;
}

void release(Buffer& b) {
    std::free(b.data);
    b.data = nullptr;
    b.capacity = 0;
}

// Blackman-windowed sinc. Fewer than 3 taps are left untouched; a count of 1 would divide by zero
// in the window.
void design_lowpass(float* taps, int count, double cutoff_hz, double rate_hz) {
    if (taps == nullptr || count < 3) {
        return;
    }
    const double pi = std::numbers::pi;
    const double fc = cutoff_hz / rate_hz;
    const double centre = (count - 1) / 2.0;
    // The first half is computed and mirrored, so the taps are exactly symmetric (the cosines of
    // the window at i and count - 1 - i can round apart).
    for (int i = 0; i < (count + 1) / 2; ++i) {
        const double m = i - centre;
        // An odd count has a tap exactly at the centre (151 taps: i = 75), where the sinc is 0/0
        // and its limit 2 fc is used.
        const double h = m == 0.0 ? 2.0 * fc : std::sin(2.0 * pi * fc * m) / (pi * m);
        const double w = 0.42 - 0.5 * std::cos(2.0 * pi * i / (count - 1))
                         + 0.08 * std::cos(4.0 * pi * i / (count - 1));
        taps[i] = static_cast<float>(h * w);
        taps[count - 1 - i] = taps[i];
    }
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        sum += taps[i];
    }
    // Scales to unity gain at 0 Hz. A cutoff of 0 makes all taps zero, hence the test.
    if (sum != 0.0) {
        for (int i = 0; i < count; ++i) {
            taps[i] = static_cast<float>(taps[i] / sum);
        }
    }
}

namespace {

bool uses_direct(const Decimator& d) {
    return d.factor >= 3;
}

void order_direct_taps(Decimator& d) {
    if (d.direct_taps != nullptr) {
        std::memcpy(d.direct_taps, d.taps, sizeof(float) * static_cast<size_t>(d.tap_count));
        std::fill(d.direct_taps + d.tap_count, d.direct_taps + d.direct_count, 0.0f);
    }
}

}  // namespace

// Expects a fresh decimator, since old pointers are overwritten. On failure the parts already
// allocated stay in d for decim_free.
bool decim_init(Decimator& d, int tap_count, int factor, double cutoff_hz, double rate_hz) {
    d.taps = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(tap_count)));
    if (d.taps == nullptr) {
        return false;
    }
    d.tap_count = tap_count;
    d.factor = factor;
    if (uses_direct(d)) {
        // Rounded up to a multiple of 8: 241 taps become 248, the last seven zero.
        d.direct_count = (tap_count + 7) / 8 * 8;
        d.direct_taps =
            static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(d.direct_count)));
        if (d.direct_taps == nullptr) {
            return false;
        }
    }
    design_lowpass(d.taps, tap_count, cutoff_hz, rate_hz);
    order_direct_taps(d);
    if (!grow(d.history, static_cast<size_t>(tap_count) + kDecimSlack)) {
        return false;
    }
    decim_reset(d);
    return true;
}

void decim_free(Decimator& d) {
    std::free(d.taps);
    d.taps = nullptr;
    std::free(d.direct_taps);
    d.direct_taps = nullptr;
    release(d.history);
    release(d.phases);
    d.history_length = 0;
}

// With tap_count - 1 zeros in place, the first new sample already completes a window.
void decim_reset(Decimator& d) {
    d.history_length = static_cast<size_t>(d.tap_count - 1);
    if (d.history.data != nullptr) {
        std::memset(d.history.data, 0, sizeof(float) * d.history_length);
    }
}

void decim_retune(Decimator& d, double cutoff_hz, double rate_hz) {
    if (d.taps != nullptr && d.tap_count >= 3) {
        design_lowpass(d.taps, d.tap_count, cutoff_hz, rate_hz);
        // The direct kernel reads this copy, so it must follow every redesign.
        order_direct_taps(d);
    }
}

namespace {

// Entries of one phase stream for `outputs` outputs.
size_t phase_stride(const Decimator& d, size_t outputs) {
    const size_t f = static_cast<size_t>(d.factor);
    // Room for the longest phase: 151 taps, factor 2 and 100 outputs leave at most 351 samples in
    // history, 176 per phase, which is 100 + 76.
    return outputs + (static_cast<size_t>(d.tap_count) + f - 1) / f;
}

}  // namespace

// Must precede the block, because decim_run and decim_push never allocate and return 0 when
// history is too small.
bool decim_reserve(Decimator& d, size_t count) {
    const size_t f = static_cast<size_t>(d.factor);
    return grow(d.history, d.history_length + count + kDecimSlack)
           && (f == 1 || uses_direct(d)
               || grow(d.phases, f * phase_stride(d, decim_max_out(d, count))));
}

size_t decim_run(Decimator& d, const float* in, size_t count, float* out) {
    if (d.history.capacity < d.history_length + count + kDecimSlack) {
        return 0;
    }
    if (count > 0) {
        std::memcpy(decim_input(d), in, sizeof(float) * count);
    }
    return decim_push(d, count, out);
}

size_t decim_push(Decimator& d, size_t count, float* out) {
    if (d.history.capacity < d.history_length + count + kDecimSlack) {
        return 0;
    }
    d.history_length += count;
    const size_t taps = static_cast<size_t>(d.tap_count);
    const size_t factor = static_cast<size_t>(d.factor);
    if (d.history_length < taps) {
        return 0;
    }
    const size_t windows = d.history_length - taps + 1;
    // For 241 taps, factor 5, 240 samples pending and 48 new: 48 windows, 9 outputs, 45 consumed,
    // 243 kept. The 3 extra samples preserve the decimation phase.
    const size_t outputs = windows / factor;
    if (outputs == 0) {
        return 0;
    }
    const float* phases = d.history.data;
    size_t stride = 0;
    if (uses_direct(d)) {
        // Padded taps can reach past the last sample; a stale NaN or infinity there would spoil
        // the sum even under a zero tap.
        std::memset(d.history.data + d.history_length, 0, sizeof(float) * kDecimSlack);
        kernels::fir_direct(d.history.data, d.direct_taps, d.direct_count, d.factor, outputs, out);
    } else if (factor > 1) {
        // Split the history into its phase streams: phase r holds history[m x factor + r].
        stride = phase_stride(d, outputs);
        if (d.phases.capacity < factor * stride) {
            return 0;
        }
        kernels::split_phases(d.history.data, d.history_length, factor, stride, d.phases.data);
        phases = d.phases.data;
    }
    if (!uses_direct(d)) {
        kernels::fir_phases(phases, stride, d.taps, d.tap_count, d.factor, outputs, out);
    }
    const size_t consumed = outputs * factor;
    d.history_length -= consumed;
    // Source and destination can overlap, so memcpy won't do.
    std::memmove(d.history.data, d.history.data + consumed, sizeof(float) * d.history_length);
    return outputs;
}

// Tables hold angles relative to a block's start, so they depend on the step alone and are rebuilt
// when it changes.
void osc_tables(Oscillator& o) {
    if (o.tables_built && o.step == o.table_step) {
        return;
    }
    const double two_pi = 2.0 * std::numbers::pi;
    for (int k = 0; k < kOscTable; ++k) {
        const double a = std::remainder(k * o.step, two_pi);
        o.cos_table[k] = static_cast<float>(std::cos(a));
        o.sin_table[k] = static_cast<float>(std::sin(a));
    }
    o.table_step = o.step;
    o.tables_built = true;
}

void osc_run(Oscillator& o, float* i_data, float* q_data, size_t count) {
    if (count == 0 || o.step == 0.0) {
        return;
    }
    const double two_pi = 2.0 * std::numbers::pi;
    osc_tables(o);
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min<size_t>(count - done, kOscTable);
        const float c0 = static_cast<float>(std::cos(o.phase));
        const float s0 = static_cast<float>(std::sin(o.phase));
        kernels::mix(i_data + done, q_data + done, n, o.cos_table, o.sin_table, c0, s0, 0.0f, 0.0f);
        // Wrapping in double keeps the phase small, so precision doesn't fade over a long stream.
        o.phase = std::remainder(o.phase + static_cast<double>(n) * o.step, two_pi);
        done += n;
    }
}

float mean_power_db(const float* i_data, const float* q_data, size_t n) {
    if (n == 0) {
        return -120.0f;
    }
    const double mean = kernels::power_sum(i_data, q_data, n) / static_cast<double>(n);
    // The floor makes silence -140 dB instead of minus infinity. A NaN mean passes through
    // std::max, as NaN compares false.
    return static_cast<float>(10.0 * std::log10(std::max(mean, 1e-14)));
}

// FFTW's planner shares global state, so callers hold this mutex while planning.
std::mutex& fft_planner_lock() {
    static std::mutex lock;
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
    return lock;
}

}  // namespace msid

extern "C" void msid_lowpass(float* taps, int count, double cutoff_hz, double rate_hz) {
    msid::design_lowpass(taps, count, cutoff_hz, rate_hz);
}

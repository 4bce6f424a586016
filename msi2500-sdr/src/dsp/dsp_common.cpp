// SPDX-License-Identifier: MIT
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include <fftw3.h>

#include "dsp_internal.h"
#include "msid.h"

namespace msid {

bool grow(Buffer& b, size_t need) {
    if (need <= b.capacity) {
        return true;
    }
    size_t cap = b.capacity == 0 ? 1024 : b.capacity;
    while (cap < need) {
        if (cap > SIZE_MAX / 2 / sizeof(float)) {
            return false;
        }
        cap *= 2;
    }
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

void design_lowpass(float* taps, int count, double cutoff_hz, double rate_hz) {
    if (taps == nullptr || count < 3) {
        return;
    }
    const double pi = std::numbers::pi;
    const double fc = cutoff_hz / rate_hz;
    const double centre = (count - 1) / 2.0;
    double sum = 0.0;
    for (int i = 0; i < count; ++i) {
        const double m = i - centre;
        const double h = m == 0.0 ? 2.0 * fc : std::sin(2.0 * pi * fc * m) / (pi * m);
        const double w = 0.42 - 0.5 * std::cos(2.0 * pi * i / (count - 1))
                         + 0.08 * std::cos(4.0 * pi * i / (count - 1));
        taps[i] = static_cast<float>(h * w);
        sum += taps[i];
    }
    if (sum != 0.0) {
        for (int i = 0; i < count; ++i) {
            taps[i] = static_cast<float>(taps[i] / sum);
        }
    }
}

bool decim_init(Decimator& d, int tap_count, int factor, double cutoff_hz, double rate_hz) {
    d.taps = static_cast<float*>(std::malloc(sizeof(float) * static_cast<size_t>(tap_count)));
    d.tap_offset =
        static_cast<size_t*>(std::malloc(sizeof(size_t) * static_cast<size_t>(tap_count)));
    if (d.taps == nullptr || d.tap_offset == nullptr) {
        return false;
    }
    d.offset_stride = 0;
    d.tap_count = tap_count;
    d.factor = factor;
    design_lowpass(d.taps, tap_count, cutoff_hz, rate_hz);
    if (!grow(d.history, static_cast<size_t>(tap_count))) {
        return false;
    }
    decim_reset(d);
    return true;
}

void decim_free(Decimator& d) {
    std::free(d.taps);
    d.taps = nullptr;
    std::free(d.tap_offset);
    d.tap_offset = nullptr;
    release(d.history);
    release(d.phases);
    d.history_length = 0;
}

void decim_reset(Decimator& d) {
    d.history_length = static_cast<size_t>(d.tap_count - 1);
    if (d.history.data != nullptr) {
        std::memset(d.history.data, 0, sizeof(float) * d.history_length);
    }
}

void decim_retune(Decimator& d, double cutoff_hz, double rate_hz) {
    if (d.taps != nullptr && d.tap_count >= 3) {
        design_lowpass(d.taps, d.tap_count, cutoff_hz, rate_hz);
    }
}

namespace {

// Entries of one phase stream for `outputs` outputs.
size_t phase_stride(const Decimator& d, size_t outputs) {
    const size_t f = static_cast<size_t>(d.factor);
    return outputs + (static_cast<size_t>(d.tap_count) + f - 1) / f;
}

}  // namespace

bool decim_reserve(Decimator& d, size_t count) {
    const size_t f = static_cast<size_t>(d.factor);
    return grow(d.history, d.history_length + count)
           && (f == 1 || grow(d.phases, f * phase_stride(d, decim_max_out(d, count))));
}

namespace {

// Eight-float vectors (GCC vector extension: AVX in the x86-64-v3 clone, pairs of SSE registers
// in the baseline one). Blocks of 32 outputs keep their sums in four such registers while the
// taps stream past; loads are contiguous and need no horizontal sums.
typedef float Vec8 __attribute__((vector_size(32)));

// Unaligned load; a macro rather than a function so no vector crosses a call boundary (whose
// ABI would differ between the clones).
#define MSID_LOAD8(v, p) std::memcpy(&(v), (p), sizeof(Vec8))

MSID_HOT void fir_polyphase(const float* __restrict phases, const size_t* __restrict offset,
                            const float* __restrict taps, int ntaps, size_t outputs,
                            float* __restrict out) {
    size_t k0 = 0;
    for (; k0 + 32 <= outputs; k0 += 32) {
        Vec8 a0 = {}, a1 = {}, a2 = {}, a3 = {};
        for (int p = 0; p < ntaps; ++p) {
            const float* s = phases + offset[p] + k0;
            const float t = taps[p];
            Vec8 x0, x1, x2, x3;
            MSID_LOAD8(x0, s);
            MSID_LOAD8(x1, s + 8);
            MSID_LOAD8(x2, s + 16);
            MSID_LOAD8(x3, s + 24);
            a0 += t * x0;
            a1 += t * x1;
            a2 += t * x2;
            a3 += t * x3;
        }
        std::memcpy(out + k0, &a0, sizeof a0);
        std::memcpy(out + k0 + 8, &a1, sizeof a1);
        std::memcpy(out + k0 + 16, &a2, sizeof a2);
        std::memcpy(out + k0 + 24, &a3, sizeof a3);
    }
    for (; k0 + 8 <= outputs; k0 += 8) {
        Vec8 a0 = {};
        for (int p = 0; p < ntaps; ++p) {
            Vec8 x0;
            MSID_LOAD8(x0, phases + offset[p] + k0);
            a0 += taps[p] * x0;
        }
        std::memcpy(out + k0, &a0, sizeof a0);
    }
    for (; k0 < outputs; ++k0) {
        float acc = 0.0f;
        for (int p = 0; p < ntaps; ++p) {
            acc += taps[p] * phases[offset[p] + k0];
        }
        out[k0] = acc;
    }
}

}  // namespace

size_t decim_run(Decimator& d, const float* in, size_t count, float* out) {
    if (d.history.capacity < d.history_length + count) {
        return 0;
    }
    if (count > 0) {
        std::memcpy(d.history.data + d.history_length, in, sizeof(float) * count);
        d.history_length += count;
    }
    const size_t taps = static_cast<size_t>(d.tap_count);
    const size_t factor = static_cast<size_t>(d.factor);
    if (d.history_length < taps) {
        return 0;
    }
    const size_t windows = d.history_length - taps + 1;
    const size_t outputs = windows / factor;
    if (outputs == 0) {
        return 0;
    }
    const float* phases = d.history.data;
    size_t stride = 0;
    if (factor > 1) {
        // Split the history into its phase streams: phase r holds history[m x factor + r].
        stride = phase_stride(d, outputs);
        if (d.phases.capacity < factor * stride) {
            return 0;
        }
        const float* h = d.history.data;
        for (size_t r = 0; r < factor; ++r) {
            float* dst = d.phases.data + r * stride;
            const size_t count_r = std::min(stride, (d.history_length - r + factor - 1) / factor);
            for (size_t m = 0; m < count_r; ++m) {
                dst[m] = h[m * factor + r];
            }
        }
        phases = d.phases.data;
    }
    if (d.offset_stride != stride || stride == 0) {
        for (size_t p = 0; p < taps; ++p) {
            d.tap_offset[p] = (p % factor) * stride + p / factor;
        }
        d.offset_stride = stride;
    }
    fir_polyphase(phases, d.tap_offset, d.taps, d.tap_count, outputs, out);
    const size_t consumed = outputs * factor;
    d.history_length -= consumed;
    std::memmove(d.history.data, d.history.data + consumed, sizeof(float) * d.history_length);
    return outputs;
}

namespace {

MSID_HOT void rotate_block(float* __restrict i_data, float* __restrict q_data, size_t n,
                           const float* __restrict ct, const float* __restrict st, float c0,
                           float s0) {
#pragma omp simd
    for (size_t k = 0; k < n; ++k) {
        const float rc = c0 * ct[k] - s0 * st[k];
        const float rs = s0 * ct[k] + c0 * st[k];
        const float i = i_data[k];
        const float q = q_data[k];
        i_data[k] = i * rc - q * rs;
        q_data[k] = rs * i + rc * q;
    }
}

}  // namespace

void osc_run(Oscillator& o, float* i_data, float* q_data, size_t count) {
    if (count == 0 || o.step == 0.0) {
        return;
    }
    const double two_pi = 2.0 * std::numbers::pi;
    if (!o.tables_built || o.step != o.table_step) {
        for (int k = 0; k < kOscTable; ++k) {
            const double a = std::remainder(k * o.step, two_pi);
            o.cos_table[k] = static_cast<float>(std::cos(a));
            o.sin_table[k] = static_cast<float>(std::sin(a));
        }
        o.table_step = o.step;
        o.tables_built = true;
    }
    size_t done = 0;
    while (done < count) {
        const size_t n = std::min<size_t>(count - done, kOscTable);
        const float c0 = static_cast<float>(std::cos(o.phase));
        const float s0 = static_cast<float>(std::sin(o.phase));
        rotate_block(i_data + done, q_data + done, n, o.cos_table, o.sin_table, c0, s0);
        o.phase = std::remainder(o.phase + static_cast<double>(n) * o.step, two_pi);
        done += n;
    }
}

size_t deinterleave(const float* __restrict iq, size_t n, float* __restrict i_out,
                    float* __restrict q_out) {
    size_t bad = 0;
#pragma omp simd reduction(+ : bad)
    for (size_t k = 0; k < n; ++k) {
        const float i = iq[2 * k];
        const float q = iq[2 * k + 1];
        const bool ok = (i - i) == 0.0f && (q - q) == 0.0f;
        bad += ok ? 0 : 1;
        i_out[k] = finite_or_zero(i);
        q_out[k] = finite_or_zero(q);
    }
    return bad;
}

namespace {

constexpr float kLn2 = 0.693147180559945f;
constexpr float kTenLog10E = 4.342944819032518f;  // 10 / ln(10)
constexpr float kSqrt2 = 1.41421356f;

// log10 from the float's exponent and a short odd series in t = (m - 1) / (m + 1) with the
// mantissa m in [sqrt(1/2), sqrt(2)): |t| < 0.172, so five terms reach float precision.
inline float db_scalar(float v) {
    v = v < 1e-14f ? 1e-14f : v;
    if (!(v < 3.4e38f)) {
        return v;  // NaN stays NaN, +inf stays +inf
    }
    const uint32_t bits = std::bit_cast<uint32_t>(v);
    int e = static_cast<int>((bits >> 23) & 0xFFu) - 127;
    float m = std::bit_cast<float>((bits & 0x7FFFFFu) | 0x3F800000u);
    if (m > kSqrt2) {
        m *= 0.5f;
        e += 1;
    }
    const float t = (m - 1.0f) / (m + 1.0f);
    const float t2 = t * t;
    const float series =
        2.0f * t * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9)))));
    return kTenLog10E * (static_cast<float>(e) * kLn2 + series);
}

typedef int32_t Int8 __attribute__((vector_size(32)));

// The same computation eight at a time (the compiler will not if-convert the scalar form).
// With im == nullptr the input is a power; otherwise the power is in[k]^2 + im[k]^2.
MSID_HOT void power_to_db_loop(const float* __restrict in, const float* __restrict im, float scale,
                               float* __restrict out, size_t n) {
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        Vec8 v;
        MSID_LOAD8(v, in + k);
        if (im != nullptr) {
            Vec8 q;
            MSID_LOAD8(q, im + k);
            v = v * v + q * q;
        }
        v *= scale;
        const Vec8 floor = {1e-14f, 1e-14f, 1e-14f, 1e-14f, 1e-14f, 1e-14f, 1e-14f, 1e-14f};
        v = v < floor ? floor : v;
        const Int8 bits = reinterpret_cast<Int8>(v);
        Int8 e = ((bits >> 23) & 0xFF) - 127;
        Vec8 m = reinterpret_cast<Vec8>((bits & 0x7FFFFF) | 0x3F800000);
        const Int8 big = m > kSqrt2;
        m = big ? m * 0.5f : m;
        e -= big;  // true lanes are -1
        const Vec8 t = (m - 1.0f) / (m + 1.0f);
        const Vec8 t2 = t * t;
        const Vec8 series =
            2.0f * t
            * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9)))));
        const Vec8 db = kTenLog10E * (__builtin_convertvector(e, Vec8) * kLn2 + series);
        const Vec8 big_value = {3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f,
                                3.4e38f, 3.4e38f, 3.4e38f, 3.4e38f};
        const Vec8 r = v < big_value ? db : v;
        std::memcpy(out + k, &r, sizeof r);
    }
    for (; k < n; ++k) {
        const float p = im != nullptr ? in[k] * in[k] + im[k] * im[k] : in[k];
        out[k] = db_scalar(p * scale);
    }
}

}  // namespace

void power_to_db(const float* in, float scale, float* out, size_t n) {
    power_to_db_loop(in, nullptr, scale, out, n);
}

namespace {

MSID_HOT void smooth_db_loop(float* __restrict avg, float* __restrict out, float a, size_t n) {
    const float b = 1.0f - a;
    size_t k = 0;
    for (; k + 8 <= n; k += 8) {
        Vec8 v, old;
        MSID_LOAD8(v, out + k);
        MSID_LOAD8(old, avg + k);
        const Vec8 smoothed = old * a + v * b;
        const Vec8 r = (v - v) == 0.0f ? smoothed : old;
        std::memcpy(avg + k, &r, sizeof r);
        std::memcpy(out + k, &r, sizeof r);
    }
    for (; k < n; ++k) {
        const float v = out[k];
        avg[k] = (v - v) == 0.0f ? avg[k] * a + v * b : avg[k];
        out[k] = avg[k];
    }
}

}  // namespace

void smooth_db(float* avg, float* out, float a, size_t n) {
    smooth_db_loop(avg, out, a, n);
}

void magnitude_to_db(const float* re, const float* im, float scale, float* out, size_t n) {
    power_to_db_loop(re, im, scale, out, n);
}

float mean_power_db(const float* i_data, const float* q_data, size_t n) {
    if (n == 0) {
        return -120.0f;
    }
    double sum = 0.0;
#pragma omp simd reduction(+ : sum)
    for (size_t k = 0; k < n; ++k) {
        sum +=
            static_cast<double>(i_data[k]) * i_data[k] + static_cast<double>(q_data[k]) * q_data[k];
    }
    const double mean = sum / static_cast<double>(n);
    return static_cast<float>(10.0 * std::log10(std::max(mean, 1e-14)));
}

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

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
    if (d.taps == nullptr) {
        return false;
    }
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
    release(d.history);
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

bool decim_reserve(Decimator& d, size_t count) {
    return grow(d.history, d.history_length + count);
}

namespace {

MSID_HOT void fir_decimate(const float* __restrict hist, const float* __restrict taps, int ntaps,
                           int factor, size_t outputs, float* __restrict out) {
    for (size_t k = 0; k < outputs; ++k) {
        const float* x = hist + k * static_cast<size_t>(factor);
        float acc = 0.0f;
#pragma omp simd reduction(+ : acc)
        for (int p = 0; p < ntaps; ++p) {
            acc += x[p] * taps[p];
        }
        out[k] = acc;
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
    fir_decimate(d.history.data, d.taps, d.tap_count, d.factor, outputs, out);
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

void deinterleave(const float* __restrict iq, size_t n, float* __restrict i_out,
                  float* __restrict q_out) {
#pragma omp simd
    for (size_t k = 0; k < n; ++k) {
        i_out[k] = iq[2 * k];
        q_out[k] = iq[2 * k + 1];
    }
}

namespace {

MSID_HOT void power_to_db_loop(const float* __restrict in, float scale, float* __restrict out,
                               size_t n) {
    // log10 from the float's exponent and a short odd series in t = (m - 1) / (m + 1) with the
    // mantissa m in [sqrt(1/2), sqrt(2)): |t| < 0.172, so five terms reach float precision.
    constexpr float kLn2 = 0.693147180559945f;
    constexpr float kTenLog10E = 4.342944819032518f;  // 10 / ln(10)
#pragma omp simd
    for (size_t k = 0; k < n; ++k) {
        float v = in[k] * scale;
        v = v < 1e-14f ? 1e-14f : v;
        const uint32_t bits = std::bit_cast<uint32_t>(v);
        int e = static_cast<int>((bits >> 23) & 0xFFu) - 127;
        float m = std::bit_cast<float>((bits & 0x7FFFFFu) | 0x3F800000u);
        const bool big = m > 1.41421356f;
        m = big ? m * 0.5f : m;
        e += big ? 1 : 0;
        const float t = (m - 1.0f) / (m + 1.0f);
        const float t2 = t * t;
        const float series =
            2.0f * t
            * (1.0f + t2 * (1.0f / 3 + t2 * (1.0f / 5 + t2 * (1.0f / 7 + t2 * (1.0f / 9)))));
        const float db = kTenLog10E * (static_cast<float>(e) * kLn2 + series);
        // NaN (v != v) and +inf keep their value; every finite power takes the series.
        out[k] = v < 3.4e38f ? db : v;
    }
}

}  // namespace

void power_to_db(const float* in, float scale, float* out, size_t n) {
    power_to_db_loop(in, scale, out, n);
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

// SPDX-License-Identifier: MIT
// Spectrum engine: Hann-windowed N-point complex DFTs (FFTW) turned into dB in display order
// (lowest frequency first, 0 Hz at N/2). Frames and transforms stay interleaved (re, im pairs):
// FFTW's interleaved DFT ran about twice as fast as its split-array form at 4096 points, and
// the window needs no split.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numbers>

#include <fftw3.h>

#include "dsp_internal.h"
#include "dsp_kernels.h"
#include "msid.h"

struct msid_spectrum {
    int size;
    int log2_size;
    float* window;
    float* frame;  // 2N: the frame centred and windowed, interleaved
    float* dft;    // 2N: its forward transform, natural bin order, interleaved
    float* power;
    float* db_average;
    float* env_in;   // 2N
    float* env_out;  // 2N
    float* sum;      // scratch of msid_spectrum_average, made here so averaging never allocates
    float window_sum;
    float averaging;
    int first_frame;
    int dc_removal;
    int frame_ready;
    fftwf_plan forward;
    fftwf_plan inverse;
};

namespace {

void destroy(msid_spectrum* s) {
    {
        std::lock_guard<std::mutex> lock(msid::fft_planner_lock());
        if (s->forward != nullptr) {
            fftwf_destroy_plan(s->forward);
        }
        if (s->inverse != nullptr) {
            fftwf_destroy_plan(s->inverse);
        }
    }
    float* bufs[] = {s->window,     s->frame,  s->dft,     s->power,
                     s->db_average, s->env_in, s->env_out, s->sum};
    for (float* b : bufs) {
        fftwf_free(b);
    }
    std::free(s);
}

// Centres (optionally), windows, splits and transforms one frame. The live path takes the dB
// straight from the transform and the averaging path sums re^2 + im^2 itself, so no power is
// stored here.
void frame_transform(msid_spectrum* s, const float* iq, bool remove_dc) {
    const size_t n = static_cast<size_t>(s->size);
    float mi = 0.0f, mq = 0.0f;
    if (remove_dc) {
        double si = 0.0, sq = 0.0;
        msid::kernels::iq_sums(iq, n, &si, &sq);
        mi = static_cast<float>(si / static_cast<double>(n));
        mq = static_cast<float>(sq / static_cast<double>(n));
    }
    msid::kernels::window_pairs(iq, n, s->window, mi, mq, s->frame);
    fftwf_execute(s->forward);
    s->frame_ready = 1;
}

// dB of src (natural DFT order) times scale, written in display order.
void to_display_db(const msid_spectrum* s, const float* src, float scale, float* out) {
    const size_t half = static_cast<size_t>(s->size) / 2;
    msid::kernels::power_to_db(src + half, scale, out, half);
    msid::kernels::power_to_db(src, scale, out + half, half);
}

}  // namespace

extern "C" {

msid_spectrum_t* msid_spectrum_new(unsigned n) {
    if (n < 64 || n > 65536 || (n & (n - 1)) != 0) {
        return nullptr;
    }
    auto* s = static_cast<msid_spectrum*>(std::calloc(1, sizeof(msid_spectrum)));
    if (s == nullptr) {
        return nullptr;
    }
    s->size = static_cast<int>(n);
    s->log2_size = std::countr_zero(n);
    struct Buf {
        float** at;
        size_t floats;
    };
    const Buf bufs[] = {
        {&s->window,     n    },
        {&s->frame,      2 * n},
        {&s->dft,        2 * n},
        {&s->power,      n    },
        {&s->db_average, n    },
        {&s->env_in,     2 * n},
        {&s->env_out,    2 * n},
        {&s->sum,        n    }
    };
    for (const Buf& b : bufs) {
        *b.at = static_cast<float*>(fftwf_malloc(sizeof(float) * b.floats));
        if (*b.at == nullptr) {
            destroy(s);
            return nullptr;
        }
        std::memset(*b.at, 0, sizeof(float) * b.floats);
    }
    double wsum = 0.0;
    for (unsigned i = 0; i < n; ++i) {
        s->window[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * i / n));
        wsum += s->window[i];
    }
    s->window_sum = static_cast<float>(wsum);
    s->averaging = 0.5f;
    s->dc_removal = 0;
    {
        std::lock_guard<std::mutex> lock(msid::fft_planner_lock());
        // Planned by estimate. A measured plan runs the 4096-point transform in 4.3 instead of
        // 5.1 us (and FFTW would keep it for the process), but making the first one takes about
        // 0.2 s, and the engine makes its first analyser on the UI thread as the program starts:
        // launch to first paint went from ~0.4 to ~0.5 s.
        const unsigned flags = FFTW_ESTIMATE;
        const int size = static_cast<int>(n);
        s->forward =
            fftwf_plan_dft_1d(size, reinterpret_cast<fftwf_complex*>(s->frame),
                              reinterpret_cast<fftwf_complex*>(s->dft), FFTW_FORWARD, flags);
        // Unnormalised, as the envelope measure expects.
        s->inverse =
            fftwf_plan_dft_1d(size, reinterpret_cast<fftwf_complex*>(s->env_in),
                              reinterpret_cast<fftwf_complex*>(s->env_out), FFTW_BACKWARD, flags);
    }
    if (s->forward == nullptr || s->inverse == nullptr) {
        destroy(s);
        return nullptr;
    }
    msid_spectrum_reset(s);
    return s;
}

void msid_spectrum_free(msid_spectrum_t* s) {
    if (s != nullptr) {
        destroy(s);
    }
}

void msid_spectrum_reset(msid_spectrum_t* s) {
    if (s == nullptr) {
        return;
    }
    std::fill(s->db_average, s->db_average + s->size, -120.0f);
    s->first_frame = 1;
}

int msid_spectrum_size(const msid_spectrum_t* s) {
    return s == nullptr ? 0 : s->size;
}

void msid_spectrum_set_dc_removal(msid_spectrum_t* s, int enabled) {
    if (s != nullptr) {
        s->dc_removal = enabled;
    }
}

void msid_spectrum_set_averaging(msid_spectrum_t* s, float a) {
    if (s == nullptr) {
        return;
    }
    if (!(a >= 0.0f)) {
        a = 0.0f;  // also NaN
    } else if (a > 0.99f) {
        a = 0.99f;
    }
    s->averaging = a;
}

void msid_spectrum_process(msid_spectrum_t* s, const float* iq, float* out) {
    if (s == nullptr || iq == nullptr || out == nullptr) {
        return;
    }
    frame_transform(s, iq, s->dc_removal != 0);
    const float ws = s->window_sum;
    // The new frame's dB values are smoothed into the average in display order (the upper half
    // of the DFT first), which out receives.
    const size_t half = static_cast<size_t>(s->size) / 2;
    const float scale = 1.0f / (ws * ws);
    const float a = s->first_frame ? 0.0f : s->averaging;
    msid::kernels::complex_to_smoothed_db(s->dft + 2 * half, scale, a, s->db_average, out, half);
    msid::kernels::complex_to_smoothed_db(s->dft, scale, a, s->db_average + half, out + half, half);
    s->first_frame = 0;
}

int msid_spectrum_average(msid_spectrum_t* s, const float* iq, unsigned frames, float* out) {
    if (s == nullptr || iq == nullptr || out == nullptr || frames == 0) {
        return 0;
    }
    const size_t n = static_cast<size_t>(s->size);
    float* sum = s->sum;
    for (unsigned f = 0; f < frames; ++f) {
        frame_transform(s, iq + 2 * n * f, true);
        msid::kernels::complex_power(s->dft, sum, n, f > 0);
    }
    std::copy(sum, sum + n, s->power);
    const double ws = s->window_sum;
    to_display_db(s, s->power, static_cast<float>(1.0 / (frames * ws * ws)), out);
    return 1;
}

float msid_spectrum_envelope_cv(msid_spectrum_t* s, int lo_bin, int hi_bin) {
    if (s == nullptr || !s->frame_ready) {
        return 1.0f;
    }
    const int n = s->size;
    int lo = std::max(lo_bin, 0);
    int hi = std::min(hi_bin, n - 1);
    if (hi < lo) {
        return 1.0f;
    }
    const int margin = hi - lo < 15 ? 2 : (hi - lo) / 5;
    lo = std::max(lo - margin, 0);
    hi = std::min(hi + margin, n - 1);
    std::fill(s->env_in, s->env_in + 2 * n, 0.0f);
    for (int i = lo; i <= hi; ++i) {
        const int k = (n / 2 + i) & (n - 1);
        s->env_in[2 * k] = s->dft[2 * k];
        s->env_in[2 * k + 1] = s->dft[2 * k + 1];
    }
    fftwf_execute(s->inverse);
    double sum = 0.0, sum2 = 0.0;
    int used = 0;
    const int start = static_cast<int>(0.3 * n);
    const int end = static_cast<int>(0.7 * n);
    for (int i = start; i < end; ++i) {
        const float w = s->window[i];
        if (w <= 0.5f) {
            continue;
        }
        const double re = s->env_out[2 * i];
        const double im = s->env_out[2 * i + 1];
        const double e = std::sqrt(re * re + im * im) / w;
        sum += e;
        sum2 += e * e;
        ++used;
    }
    if (used <= 10 || !(sum > 0.0)) {
        return 1.0f;
    }
    const double mean = sum / used;
    const double var = std::max(sum2 / used - mean * mean, 0.0);
    return static_cast<float>(std::sqrt(var) / mean);
}

}  // extern "C"

// SPDX-License-Identifier: MIT
#include "core/signal/noise_reducer.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>
#include <new>
#include <numbers>

#include <fftw3.h>

namespace {

// FFTW's planner is shared global state: plans are made on several threads (DSP, scanner,
// thumbnails), so creation and destruction go through one lock, and the planner is switched to
// its thread-safe mode for every other user in the process.
std::mutex& plannerMutex() {
    static std::mutex mutex;
    static std::once_flag once;
    std::call_once(once, [] { fftwf_make_planner_thread_safe(); });
    return mutex;
}

}  // namespace

struct Denoiser::Fft {
    float* time = nullptr;
    fftwf_complex* spectrum = nullptr;
    fftwf_plan forward = nullptr;
    fftwf_plan inverse = nullptr;
};

Denoiser::Denoiser() {
    for (int j = 0; j < kFrame; ++j) {
        // Square root of a periodic Hann window: applied before analysis and after synthesis, its
        // square sums to 1 at half overlap.
        m_window[static_cast<size_t>(j)] = static_cast<float>(
            std::sqrt(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * j / kFrame)));
    }
    m_gain.fill(1.0f);
    m_outQueue.assign(kHop, 0.0f);
    // Both grow only with a block longer than any before; typical blocks never reallocate.
    m_pending.reserve(16 * kFrame);
    m_outQueue.reserve(16 * kFrame);

    auto fft = std::make_unique<Fft>();
    fft->time = fftwf_alloc_real(kFrame);
    fft->spectrum = fftwf_alloc_complex(kBins);
    if (!fft->time || !fft->spectrum) {
        fftwf_free(fft->time);
        fftwf_free(fft->spectrum);
        throw std::bad_alloc();
    }
    {
        std::lock_guard lock(plannerMutex());
        fft->forward = fftwf_plan_dft_r2c_1d(kFrame, fft->time, fft->spectrum, FFTW_ESTIMATE);
        fft->inverse = fftwf_plan_dft_c2r_1d(kFrame, fft->spectrum, fft->time, FFTW_ESTIMATE);
    }
    if (!fft->forward || !fft->inverse) {
        std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(fft->forward);
        fftwf_destroy_plan(fft->inverse);
        fftwf_free(fft->time);
        fftwf_free(fft->spectrum);
        throw std::bad_alloc();
    }
    m_fft = fft.release();
}

Denoiser::~Denoiser() {
    {
        std::lock_guard lock(plannerMutex());
        fftwf_destroy_plan(m_fft->forward);
        fftwf_destroy_plan(m_fft->inverse);
    }
    fftwf_free(m_fft->time);
    fftwf_free(m_fft->spectrum);
    delete m_fft;
}

void Denoiser::process(std::span<float> samples) {
    if (samples.empty()) {
        return;
    }
    m_pending.insert(m_pending.end(), samples.begin(), samples.end());
    size_t consumed = 0;
    while (m_pending.size() - consumed >= static_cast<size_t>(kHop)) {
        processFrame(m_pending.data() + consumed);
        consumed += kHop;
    }
    m_pending.erase(m_pending.begin(), m_pending.begin() + static_cast<ptrdiff_t>(consumed));

    const size_t k = std::min(samples.size(), m_outQueue.size());
    std::copy_n(m_outQueue.begin(), k, samples.begin());
    m_outQueue.erase(m_outQueue.begin(), m_outQueue.begin() + static_cast<ptrdiff_t>(k));
    std::fill(samples.begin() + static_cast<ptrdiff_t>(k), samples.end(), 0.0f);
}

void Denoiser::processFrame(const float* hop) {
    std::copy(m_history.begin() + kHop, m_history.end(), m_history.begin());
    std::copy_n(hop, kHop, m_history.begin() + kHop);

    float* time = m_fft->time;
    fftwf_complex* bins = m_fft->spectrum;
    for (int j = 0; j < kFrame; ++j) {
        time[j] = m_history[static_cast<size_t>(j)] * m_window[static_cast<size_t>(j)];
    }
    fftwf_execute(m_fft->forward);

    // A NaN strength would turn every gain, and then the audio for good, into NaN: it gates as 0.
    const float s = std::isnan(strength) ? 0.0f : std::clamp(strength, 0.0f, 1.0f);
    const float overSubtraction = 1.0f + 3.0f * s;
    const float floorGain = 1.0f - 0.93f * s;  // 0.07 (about -23 dB) at full strength
    m_frames += 1;
    const bool learning = m_frames <= kLearningFrames;

    for (int i = 0; i < kBins; ++i) {
        const auto b = static_cast<size_t>(i);
        const float re = bins[i][0];
        const float im = bins[i][1];
        // DC and Nyquist are real: their imaginary parts carry nothing.
        const float power = (i == 0 || i == kBins - 1) ? re * re : re * re + im * im;
        m_smoothed[b] = 0.4f * power + 0.6f * m_smoothed[b];
        if (learning) {
            m_noise[b] = m_noise[b] == 0.0f ? power : 0.3f * power + 0.7f * m_noise[b];
        } else if (m_smoothed[b] < m_noise[b]) {
            m_noise[b] = 0.15f * m_smoothed[b] + 0.85f * m_noise[b];
        } else {
            // Creeps up 0.2 % per frame (about 1.6 dB per second) to follow rising noise.
            m_noise[b] = 1.002f * m_noise[b];
        }
        float g = 1.0f - overSubtraction * m_noise[b] / std::max(m_smoothed[b], 1e-20f);
        if (g <= floorGain) {
            g = floorGain;
        }
        m_gain[b] = 0.5f * g + 0.5f * m_gain[b];
        bins[i][0] = re * m_gain[b];
        bins[i][1] = (i == 0 || i == kBins - 1) ? 0.0f : im * m_gain[b];
    }

    fftwf_execute(m_fft->inverse);
    // FFTW's unnormalised r2c followed by c2r scales by the frame length.
    constexpr float kScale = 1.0f / static_cast<float>(kFrame);
    for (int j = 0; j < kFrame; ++j) {
        m_ola[static_cast<size_t>(j)] += time[j] * kScale * m_window[static_cast<size_t>(j)];
    }
    m_outQueue.insert(m_outQueue.end(), m_ola.begin(), m_ola.begin() + kHop);
    std::copy(m_ola.begin() + kHop, m_ola.end(), m_ola.begin());
    std::fill(m_ola.begin() + kHop, m_ola.end(), 0.0f);
}

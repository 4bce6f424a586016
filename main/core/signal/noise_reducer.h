// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <span>
#include <vector>

// Short-time spectral gate for 48 kHz mono audio: 512-sample frames overlapping by half, each bin
// scaled by a gain that depends on how far it stands above a running noise estimate, then added
// back together. Delays the audio by exactly 512 samples (10.7 ms). Works in place on blocks of
// any length. A plain object owned by one thread (the DSP thread); no lock.
class Denoiser {
public:
    static constexpr int kFrame = 512;
    static constexpr int kHop = 256;
    static constexpr int kBins = kFrame / 2 + 1;
    static constexpr int kLearningFrames = 39;  // about 0.2 s of raw noise learning

    Denoiser();
    ~Denoiser();
    Denoiser(const Denoiser&) = delete;
    Denoiser& operator=(const Denoiser&) = delete;

    // How hard to gate; read clamped to 0..1 at every frame.
    float strength = 0.5f;

    // Replaces the block with the gated audio of 512 samples earlier.
    void process(std::span<float> samples);

    int frames() const { return m_frames; }
    size_t pendingCount() const { return m_pending.size(); }
    size_t queuedCount() const { return m_outQueue.size(); }
    const std::array<float, kBins>& gains() const { return m_gain; }

private:
    void processFrame(const float* hop);

    struct Fft;
    Fft* m_fft = nullptr;

    std::array<float, kFrame> m_window{};
    std::array<float, kFrame> m_history{};
    std::array<float, kFrame> m_ola{};
    std::vector<float> m_pending;
    std::vector<float> m_outQueue;  // front is the oldest; 256 - pending.size() between calls
    std::array<float, kBins> m_noise{};
    std::array<float, kBins> m_smoothed{};
    std::array<float, kBins> m_gain{};
    int m_frames = 0;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

struct msid_spectrum;

// The application's handle on the spectrum engine: one frame of `size` I/Q pairs in, `size` dB
// values out (lowest frequency first), smoothed across frames by `averaging`. Not thread-safe.
class SpectrumAnalyzer {
public:
    // size: a power of two from 64 to 65,536; anything else throws std::invalid_argument.
    explicit SpectrumAnalyzer(int size = 4096, bool removeDC = false);
    ~SpectrumAnalyzer();
    SpectrumAnalyzer(const SpectrumAnalyzer&) = delete;
    SpectrumAnalyzer& operator=(const SpectrumAnalyzer&) = delete;

    int size() const { return m_size; }

    // size interleaved pairs; returns the smoothed spectrum (also kept in out()).
    const std::vector<float>& analyze(const float* iq);
    // The last output; -120 dB everywhere before the first frame.
    const std::vector<float>& out() const { return m_out; }

    // Smoothing factor; the engine clamps it to 0..0.99.
    float averaging() const { return m_averaging; }
    void setAveraging(float a);

    // The next frame replaces the smoothed spectrum.
    void reset();

private:
    int m_size;
    msid_spectrum* m_engine = nullptr;
    std::vector<float> m_out;
    float m_averaging = 0.5f;
};

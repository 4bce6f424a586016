// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <vector>

// FIR decimator for real signals: keeps taps - 1 samples of history between calls, so a stream
// cut into blocks of any size gives the same outputs as one long block. Not thread-safe.
class RealDecimator {
public:
    // taps must not be empty and factor must be at least 1 (std::invalid_argument otherwise).
    RealDecimator(std::vector<float> taps, int factor);

    // Appends every output the history now completes to `out`.
    void process(std::span<const float> input, std::vector<float>& out);

    // History back to taps - 1 zeros.
    void reset();

    int factor() const { return m_factor; }

private:
    std::vector<float> m_taps;
    int m_factor;
    std::vector<float> m_history;
};

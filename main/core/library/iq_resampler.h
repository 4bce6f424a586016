// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <vector>

// Changes the rate of a stream of interleaved I/Q float pairs by 4-point Catmull-Rom cubic
// interpolation, I and Q separately. Three pairs of history carry over between calls, so blocks
// join without seams; the output trails the input by two input pairs. One instance per stream,
// used from one thread at a time.
class IQResampler {
public:
    // Rates in Hz (pairs per second); used as given.
    IQResampler(double fromRate, double toRate);

    // Appends the first min(2 * pairs, inputCount) floats of `input` to the history and replaces
    // the content of `output` with this call's interleaved output pairs (its storage is reused).
    // The number of output pairs varies with the read position; over a long run it approaches
    // input pairs / step.
    void process(const float* input, std::size_t inputCount, std::size_t pairs,
                 std::vector<float>& output);
    void process(const std::vector<float>& input, std::size_t pairs, std::vector<float>& output) {
        process(input.data(), input.size(), pairs, output);
    }

    double step() const { return m_step; }
    double position() const { return m_pos; }

private:
    double m_step;                                // input pairs per output pair: from / to
    std::vector<float> m_hist{0, 0, 0, 0, 0, 0};  // interleaved input not yet passed by m_pos
    double m_pos = 1.0;                           // read position in pairs within m_hist
};

// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Plays mono audio faster or slower without changing its pitch (WSOLA: overlap-add of 20 ms
// Hann frames, each taken from within +-5 ms of its nominal place where it best continues the
// previous one). At rate 1 every frame lands on its nominal place and the output equals the input.
//
// Single-threaded and allocation-free after construction, so the audio thread can own it: the
// feeder's samples go in with push(), render() produces output at the rate given per call.
class TimeStretcher {
public:
    static constexpr double kMinRate = 0.5;
    static constexpr double kMaxRate = 2.0;

    explicit TimeStretcher(double sampleRate);

    // Forgets all input and output; the next input starts a new stream.
    void reset();

    // Room for input now; push() takes at most this much.
    std::size_t inputSpace() const;
    std::size_t push(const float* samples, std::size_t count);
    // No more input: the stream is read as silence past its end, so the last frames come out.
    void finish();

    // Writes up to `frames` output samples at `rate` (clamped to kMinRate..kMaxRate; NaN plays
    // at 1). Returns fewer when more input is needed and the input is not finished.
    std::size_t render(float* out, std::size_t frames, double rate);

    int frameLength() const { return m_frame; }

private:
    bool step(double rate);
    float input(std::int64_t position) const;  // 0 outside what is held
    void compact();

    int m_frame;      // N samples, even
    int m_hop;        // N / 2: output per frame
    int m_tolerance;  // search range either side of the nominal place
    std::vector<float> m_window;

    std::vector<float> m_in;    // input from absolute position m_base on
    std::size_t m_inCount = 0;  // samples held
    std::int64_t m_base = 0;
    bool m_finished = false;

    double m_nominal = 0;        // nominal place of the next frame
    std::int64_t m_natural = 0;  // where the last frame's continuation starts
    bool m_first = true;
    std::vector<float> m_overlap;  // N: the tail being built
    std::vector<float> m_ready;    // m_hop samples finished, read from m_readyAt
    int m_readyAt = 0;
    int m_readyCount = 0;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <complex>
#include <optional>
#include <span>
#include <vector>

// Measures the receiver's clock error on a stereo FM pilot. The multiplex (240 kHz) is correlated
// with 19,000 Hz and two noise references 1,250 Hz either side in 10 ms blocks; the pilot's block
// phases, unwrapped and fitted with a line, give its apparent frequency and so the clock error.
// Not thread-safe: the DSP worker feeds it and reads the result under its own lock.
class PilotMeter {
public:
    static constexpr int kBlockLen = 2400;      // 10 ms at 240 kHz
    static constexpr size_t kMaxPhases = 6000;  // 60 s of blocks
    static constexpr size_t kMinPhases = 101;   // 1.01 s before a result
    static constexpr double kPilotHz = 19000.0;

    struct Result {
        double ppm = 0.0;       // receiver clock error, positive when its sample clock runs fast
        double pilotDB = 0.0;   // pilot power against the mean of the two reference tones
        double seconds = 0.0;   // length of the phase record used
        double residual = 0.0;  // rms deviation (radians) of the phases from the fitted line
        bool operator==(const Result&) const = default;
    };

    explicit PilotMeter(double rateHz = 240000.0);

    void process(std::span<const float> mpx);

    // Absent until 101 blocks (1.01 s) have been measured.
    std::optional<Result> result() const;

    double seconds() const { return static_cast<double>(m_phases.size()) * 0.01; }

private:
    static constexpr int kTones = 3;
    std::array<double, kTones> m_freqs{kPilotHz, 17750.0, 20250.0};
    std::array<std::complex<double>, kTones> m_phasor{};
    std::array<std::complex<double>, kTones> m_step{};
    std::array<std::complex<double>, kTones> m_acc{};
    std::array<double, kTones> m_power{};
    int m_count = 0;
    std::vector<double> m_phases;
};

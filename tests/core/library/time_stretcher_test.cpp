// SPDX-License-Identifier: MIT
// Faster playback without the squeaky voice: the stretcher keeps the input at rate 1, keeps the
// pitch at 1.5x and 2x, and never asks for more than it has room for.
#include "core/library/time_stretcher.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Shared by the tone, the stretcher and the frequency measurement, so that hertz mean the same in
// all three.
constexpr double kRate = 48'000.0;

std::vector<float> tone(double hz, std::size_t count) {
    std::vector<float> out(count);
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * i / kRate));
    }
    return out;
}

// Feeds everything (as much as fits each time) and renders `frames` output samples.
std::vector<float> stretch(const std::vector<float>& input, double rate, std::size_t frames) {
    TimeStretcher stretcher(kRate);
    std::vector<float> out(frames);
    std::size_t fed = 0;
    std::size_t written = 0;
    while (written < frames) {
        // push() may take less than it is offered, so `fed` advances by what it took. Once all is
        // in, finish() lets the stretcher render the tail instead of waiting for more; it is
        // called again on each later round.
        fed += stretcher.push(input.data() + fed, input.size() - fed);
        if (fed == input.size()) {
            stretcher.finish();
        }
        const std::size_t n = stretcher.render(out.data() + written,
                                               std::min<std::size_t>(512, frames - written), rate);
        // Rendering nothing is allowed only while there is input left to give.
        EXPECT_TRUE(n > 0 || fed < input.size()) << "stalled with all input given";
        written += n;
    }
    return out;
}

// Frequency from rising zero crossings between two samples.
double frequency(const std::vector<float>& s, std::size_t from, std::size_t to) {
    std::size_t first = 0;
    std::size_t last = 0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (crossings == 0) {
                first = i;
            }
            last = i;
            ++crossings;
        }
    }
    // N crossings span N - 1 periods: at 1 kHz they lie 48 samples apart, and 48,000 / 48 = 1,000.
    // Fewer than two give 0, which also avoids dividing by zero.
    return crossings < 2 ? 0.0 : (crossings - 1) * kRate / static_cast<double>(last - first);
}

// Noise never repeats, so a shift of even one sample would show, which a tone could hide. A rate
// that is NaN must act as rate 1.
TEST(TimeStretcher, RateOneGivesTheInputBack) {
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0.0f, 0.3f);
    std::vector<float> input(20'000);
    for (float& v : input) {
        v = noise(random);
    }
    for (double rate : {1.0, std::nan("")}) {
        SCOPED_TRACE(rate);
        const std::vector<float> out = stretch(input, rate, input.size());
        for (std::size_t i = 0; i < input.size(); ++i) {
            ASSERT_NEAR(out[i], input[i], 1e-5) << "sample " << i;
        }
    }
}

TEST(TimeStretcher, FasterKeepsThePitch) {
    const std::vector<float> input = tone(1000.0, 96'000);  // 2 s
    for (double rate : {1.5, 2.0}) {
        SCOPED_TRACE(rate);
        const auto frames = static_cast<std::size_t>(input.size() / rate);
        const std::vector<float> out = stretch(input, rate, frames);
        // Plain resampling would give 1,500 or 2,000 Hz here. The first and last 2,400 samples (50
        // ms) are left out, as the edges are not steady tone.
        EXPECT_NEAR(frequency(out, 2'400, frames - 2'400), 1000.0, 20.0);
        // The level stays: no frame cancels against its neighbour.
        double energy = 0;
        for (std::size_t i = 2'400; i < frames - 2'400; ++i) {
            energy += static_cast<double>(out[i]) * out[i];
        }
        // A sine of amplitude 0.5 has an RMS of 0.354; frames overlapped out of phase would fall
        // below it.
        EXPECT_NEAR(std::sqrt(energy / (frames - 4'800)), 0.5 / std::sqrt(2.0), 0.03);
    }
}

TEST(TimeStretcher, WaitsForInputUntilFinished) {
    TimeStretcher stretcher(kRate);
    const std::size_t room = stretcher.inputSpace();
    const std::vector<float> lots(room + 100, 0.25f);
    // A push beyond the free space is cut short, not refused: the 100 samples too many stay with
    // the caller.
    EXPECT_EQ(stretcher.push(lots.data(), lots.size()), room);
    EXPECT_EQ(stretcher.inputSpace(), 0u);

    TimeStretcher starved(kRate);
    std::vector<float> out(4096);
    const std::vector<float> little(100, 0.25f);
    starved.push(little.data(), little.size());
    // 100 samples are too few to render from, so nothing comes out until finish(). After that the
    // whole request is filled, however little went in, and no more input is accepted.
    EXPECT_EQ(starved.render(out.data(), out.size(), 2.0), 0u);
    starved.finish();
    EXPECT_EQ(starved.render(out.data(), out.size(), 2.0), out.size());
    EXPECT_EQ(starved.inputSpace(), 0u);
}

// Zero, negative and NaN rates must still give a usable frame: at least 64 samples, and even, so
// that it halves exactly.
TEST(TimeStretcher, OddSampleRatesStillWork) {
    for (double rate : {8'000.0, 0.0, -1.0, std::nan("")}) {
        SCOPED_TRACE(rate);
        TimeStretcher stretcher(rate);
        EXPECT_GE(stretcher.frameLength(), 64);
        EXPECT_EQ(stretcher.frameLength() % 2, 0);
    }
}

}  // namespace

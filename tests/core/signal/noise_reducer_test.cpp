// SPDX-License-Identifier: MIT
#include "core/signal/noise_reducer.h"

#include <cmath>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace {

TEST(Denoiser, FirstShortBlockIsSilentAndWaits) {
    Denoiser d;
    std::vector<float> block(100, 0.5f);
    d.process(block);
    for (float x : block) {
        ASSERT_EQ(x, 0.0f);
    }
    EXPECT_EQ(d.frames(), 0);
    EXPECT_EQ(d.pendingCount(), 100u);
}

TEST(Denoiser, BookkeepingOfLongBlock) {
    Denoiser d;
    std::vector<float> block(1000, 0.25f);
    d.process(block);
    EXPECT_EQ(block.size(), 1000u);
    EXPECT_EQ(d.frames(), 3);
    EXPECT_EQ(d.pendingCount(), 232u);
    // 256 zeros to start with, plus three hops, less the 1,000 handed out.
    EXPECT_EQ(d.queuedCount(), 256u + 3u * 256u - 1000u);
}

// With every gain at 1 the gate is a pure 512-sample delay, whatever the block sizes; strengths
// outside 0..1 behave as the nearest end.
TEST(Denoiser, OpenGateIsExactDelayOf512) {
    struct Row {
        const char* name;
        float strength;
        std::vector<size_t> blocks;
    };
    const Row rows[] = {
        {"strength_0_one_block",  0.0f,          {4096}                },
        {"strength_0_odd_blocks", 0.0f,          {1, 255, 7, 900, 3000}},
        {"nan_behaves_as_0",      std::nanf(""), {2048, 2048}          },
        {"negative_behaves_as_0", -3.0f,         {333, 333, 333, 3000} },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Denoiser d;
        d.strength = row.strength;
        std::vector<float> out;
        bool first = true;
        for (size_t n : row.blocks) {
            std::vector<float> block(n, 0.0f);
            if (first) {
                block[0] = 1.0f;
                first = false;
            }
            d.process(block);
            out.insert(out.end(), block.begin(), block.end());
        }
        ASSERT_GT(out.size(), 600u);
        for (size_t i = 0; i < out.size(); ++i) {
            const float expected = i == 512 ? 1.0f : 0.0f;
            ASSERT_NEAR(out[i], expected, 1e-5) << "sample " << i;
        }
    }
}

TEST(Denoiser, StrengthAboveOneBehavesAsOne) {
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    std::vector<float> input(48000);
    for (float& x : input) {
        x = noise(rng);
    }
    Denoiser one;
    one.strength = 1.0f;
    Denoiser more;
    more.strength = 5.0f;
    std::vector<float> a = input;
    std::vector<float> b = input;
    one.process(a);
    more.process(b);
    EXPECT_EQ(a, b);
}

// Least-squares amplitude of a tone of known frequency, and the power of what is left.
struct ToneFit {
    double amplitude;
    double residualPower;
};

// Mean power at a set of probe frequencies well away from the tone (a coarse spectrum of the hiss).
double hissPower(const std::vector<float>& x, size_t from, size_t to) {
    double total = 0;
    int probes = 0;
    for (double hz = 3000.0; hz < 20000.0; hz += 437.0) {
        double re = 0, im = 0;
        for (size_t i = from; i < to; ++i) {
            const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / 48000.0;
            re += x[i] * std::cos(w);
            im += x[i] * std::sin(w);
        }
        total += re * re + im * im;
        ++probes;
    }
    return total / probes;
}

ToneFit fitTone(const std::vector<float>& x, size_t from, double hz) {
    double ss = 0, sc = 0, cc = 0, xs = 0, xc = 0;
    for (size_t i = from; i < x.size(); ++i) {
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / 48000.0;
        const double s = std::sin(w);
        const double c = std::cos(w);
        ss += s * s;
        sc += s * c;
        cc += c * c;
        xs += x[i] * s;
        xc += x[i] * c;
    }
    const double det = ss * cc - sc * sc;
    const double a = (xs * cc - xc * sc) / det;
    const double b = (xc * ss - xs * sc) / det;
    double residual = 0;
    for (size_t i = from; i < x.size(); ++i) {
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / 48000.0;
        const double e = x[i] - (a * std::sin(w) + b * std::cos(w));
        residual += e * e;
    }
    return {std::hypot(a, b), residual / static_cast<double>(x.size() - from)};
}

TEST(Denoiser, WhiteNoiseUnderSpeechToneFallsToTheFloor) {
    // Half a second of hiss alone for the noise to be learned, then a 1 kHz tone over it.
    constexpr double kToneHz = 1000.0;
    constexpr float kToneAmplitude = 0.3f;
    constexpr float kNoiseRms = 0.02f;
    std::mt19937 rng(42);
    std::normal_distribution<float> noise(0.0f, kNoiseRms);
    std::vector<float> input(48000 * 3);
    for (size_t i = 0; i < input.size(); ++i) {
        const double t = static_cast<double>(i) / 48000.0;
        const float tone =
            i < 24000 ? 0.0f
                      : kToneAmplitude
                            * static_cast<float>(std::sin(2.0 * std::numbers::pi * kToneHz * t));
        input[i] = tone + noise(rng);
    }
    Denoiser d;
    d.strength = 1.0f;
    std::vector<float> output = input;
    for (size_t at = 0; at < output.size(); at += 480) {
        d.process(std::span<float>(output).subspan(at, std::min<size_t>(480, output.size() - at)));
    }
    // Compare the last second of output with the input 512 samples earlier.
    std::vector<float> delayedInput(output.size(), 0.0f);
    std::copy(input.begin(), input.end() - 512, delayedInput.begin() + 512);
    const size_t from = 48000 * 2;
    const ToneFit before = fitTone(delayedInput, from, kToneHz);
    const ToneFit after = fitTone(output, from, kToneHz);
    const double toneChangeDb = 20.0 * std::log10(after.amplitude / before.amplitude);
    const double hissChangeDb = 10.0
                                * std::log10(hissPower(output, from, output.size())
                                             / hissPower(delayedInput, from, output.size()));
    // Hiss alone, after the learning frames and before the tone starts.
    const double quietChangeDb =
        10.0 * std::log10(hissPower(output, 14000, 24000) / hissPower(delayedInput, 14000, 24000));
    RecordProperty("hiss_under_tone_db", std::to_string(hissChangeDb));
    RecordProperty("hiss_alone_db", std::to_string(quietChangeDb));
    EXPECT_GT(toneChangeDb, -1.0);
    // The gain floor at full strength is 0.07 in amplitude (-23 dB). Hiss flickers above its
    // estimate now and then and opens a bin for a frame (measured: -19.9 dB alone), and next to
    // the tone the window's leakage keeps neighbouring bins open (measured: -17.3 dB).
    EXPECT_LT(quietChangeDb, -18.0);
    EXPECT_LT(hissChangeDb, -15.0);
}

}  // namespace
// SPDX-License-Identifier: MIT
#include "core/library/iq_resampler.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::vector<float> pairsOf(std::initializer_list<float> i) {
    std::vector<float> iq;
    for (float v : i) {
        iq.push_back(v);
        iq.push_back(-v);  // Q mirrors I so a swap shows
    }
    return iq;
}

TEST(IQResampler, UnitStepDelaysByTwoPairs) {
    IQResampler r(480'000, 480'000);
    std::vector<float> out;
    r.process(pairsOf({1, 2, 3, 4}), 4, out);
    EXPECT_EQ(out, pairsOf({0, 0, 1, 2}));
    r.process(pairsOf({5, 6}), 2, out);
    EXPECT_EQ(out, pairsOf({3, 4}));
    r.process(pairsOf({}), 0, out);
    EXPECT_TRUE(out.empty());
    r.process(pairsOf({7}), 1, out);
    EXPECT_EQ(out, pairsOf({5}));
}

TEST(IQResampler, DoublingTheRateFromAConstant) {
    IQResampler r(240'000, 480'000);
    const std::vector<float> ones(200, 1.0f);
    std::vector<float> out;
    r.process(ones, 100, out);
    ASSERT_EQ(out.size(), 400u);
    EXPECT_DOUBLE_EQ(r.position(), 1.0);
    const float expectedI[] = {0, -0.0625f, 0, 0.5f, 1, 1.0625f, 1, 1};
    for (int k = 0; k < 8; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(out[2 * k], expectedI[k]);
    }
    // From history position 4 on, all four points are input values: the constant comes out
    // whatever the fraction.
    for (std::size_t k = 6; k < 200; ++k) {
        ASSERT_EQ(out[2 * k], 1.0f) << k;
        ASSERT_EQ(out[2 * k + 1], 1.0f) << k;
    }
    for (int call = 0; call < 3; ++call) {
        r.process(ones, 100, out);
        EXPECT_EQ(out.size(), 400u);
        EXPECT_DOUBLE_EQ(r.position(), 1.0);
    }
}

TEST(IQResampler, UsesOnlyTheValidPairsOfALargerBuffer) {
    IQResampler a(480'000, 480'000);
    IQResampler b(480'000, 480'000);
    std::vector<float> big = pairsOf({1, 2, 3, 4, 99, 99, 99});
    std::vector<float> outA;
    std::vector<float> outB;
    a.process(big, 4, outA);
    b.process(pairsOf({1, 2, 3, 4}), 4, outB);
    EXPECT_EQ(outA, outB);
    a.process(pairsOf({5}), 1, outA);
    b.process(pairsOf({5}), 1, outB);
    EXPECT_EQ(outA, outB) << "stale floats past the valid pairs entered the history";
}

// A sine sampled at 2 MHz and raised to 2.4 MHz stays the same sine: compare every output with
// the exact value at its position, 2 input pairs behind. Blocks of awkward sizes check that
// block joins leave no seam.
TEST(IQResampler, KeepsAToneAcrossBlockJoins) {
    const double from = 2'000'000;
    const double to = 2'400'000;
    const double toneHz = 50'000;
    IQResampler r(from, to);
    std::vector<float> out;
    std::size_t produced = 0;
    std::size_t fed = 0;
    double maxError = 0;
    for (std::size_t block : {1u, 1000u, 3u, 4096u, 777u, 5000u}) {
        std::vector<float> in(2 * block);
        for (std::size_t k = 0; k < block; ++k) {
            const double t = double(fed + k) / from;
            in[2 * k] = float(std::cos(2 * M_PI * toneHz * t));
            in[2 * k + 1] = float(std::sin(2 * M_PI * toneHz * t));
        }
        fed += block;
        r.process(in, block, out);
        for (std::size_t k = 0; k < out.size() / 2; ++k, ++produced) {
            const double inputPos = double(produced) * from / to - 2.0;  // pairs of input
            if (inputPos < 1.0) {
                continue;  // the ramp up from the zero history
            }
            const double t = inputPos / from;
            maxError = std::max(maxError, std::abs(out[2 * k] - std::cos(2 * M_PI * toneHz * t)));
            maxError =
                std::max(maxError, std::abs(out[2 * k + 1] - std::sin(2 * M_PI * toneHz * t)));
        }
    }
    EXPECT_LT(maxError, 1e-3);
    // Over the run the output approaches input / step.
    EXPECT_NEAR(double(produced), double(fed) * to / from, 4.0);
}

}  // namespace

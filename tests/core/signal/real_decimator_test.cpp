// SPDX-License-Identifier: MIT
#include "core/signal/real_decimator.h"

#include <cmath>
#include <numbers>
#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/signal/filter_design.h"

namespace {

TEST(FilterDesign, UnitGainSymmetricLowpass) {
    const auto taps = FilterDesign::lowpass(127, 3600.0, 48000.0);
    ASSERT_EQ(taps.size(), 127u);
    const double sum = std::accumulate(taps.begin(), taps.end(), 0.0);
    EXPECT_NEAR(sum, 1.0, 1e-6);
    // Tap i must equal tap 126 - i; this symmetry gives the filter linear phase, a constant delay
    // of 63 samples.
    for (size_t i = 0; i < taps.size(); ++i) {
        ASSERT_FLOAT_EQ(taps[i], taps[taps.size() - 1 - i]) << i;
    }
    // Centre tap is the largest: 2 fc / fs before normalisation.
    EXPECT_EQ(std::max_element(taps.begin(), taps.end()) - taps.begin(), 63);

    // Response: flat in the pass band, deep in the stop band.
    auto gainAt = [&](double hz) {
        double re = 0, im = 0;
        for (size_t i = 0; i < taps.size(); ++i) {
            re += taps[i] * std::cos(2.0 * std::numbers::pi * hz * i / 48000.0);
            im += taps[i] * std::sin(2.0 * std::numbers::pi * hz * i / 48000.0);
        }
        return 20.0 * std::log10(std::hypot(re, im));
    };
    EXPECT_NEAR(gainAt(1000.0), 0.0, 0.05);
    EXPECT_LT(gainAt(8000.0), -70.0);

    EXPECT_THROW(FilterDesign::lowpass(2, 3600.0, 48000.0), std::invalid_argument);
    EXPECT_NO_THROW(FilterDesign::lowpass(3, 3600.0, 48000.0));
}

// A call yields the whole multiples of the factor found in the left-over plus new samples, and the
// remainder waits. With factor 3 and blocks of 100: 100 gives 33 and leaves 1, 101 gives 33 and
// leaves 2, 102 gives 34 and leaves none, and 100 gives 33 again.
TEST(RealDecimator, OutputCountsFollowTheHistory) {
    struct Row {
        const char* name;
        int taps;
        int factor;
        std::vector<size_t> blocks;
        std::vector<size_t> outputs;
    };
    const Row rows[] = {
  // 126 zeros of history at first: (126 + 100 - 126) / 3 = 33, then 34 waiting samples...
        {"taps_127_factor_3",         127, 3, {100, 100, 100, 100}, {33, 33, 34, 33}},
        {"factor_1_passes_each",      5,   1, {1, 0, 7},            {1, 0, 7}       },
        {"block_shorter_than_factor", 9,   4, {3, 1, 2, 2},         {0, 1, 0, 1}    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RealDecimator d(std::vector<float>(static_cast<size_t>(row.taps), 0.1f), row.factor);
        for (size_t i = 0; i < row.blocks.size(); ++i) {
            // process() appends to its output, so each call gets a fresh vector to have its own
            // count checked.
            std::vector<float> out;
            d.process(std::vector<float>(row.blocks[i], 1.0f), out);
            EXPECT_EQ(out.size(), row.outputs[i]) << "call " << i;
        }
    }
}

TEST(RealDecimator, BlockSizesDoNotChangeTheOutput) {
    const auto taps = FilterDesign::lowpass(127, 3600.0, 48000.0);
    std::vector<float> input(4000);
    for (size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<float>(std::sin(0.01 * static_cast<double>(i * i % 997)));
    }
    RealDecimator whole(taps, 3);
    std::vector<float> expected;
    whole.process(input, expected);

    RealDecimator pieces(taps, 3);
    std::vector<float> got;
    size_t at = 0;
    // The sizes add up to 4,000. The first block is too short for any output at factor 3, and the
    // second completes the first group of three.
    for (size_t n : {1u, 2u, 250u, 7u, 1000u, 2740u}) {
        pieces.process(std::span<const float>(input).subspan(at, n), got);
        at += n;
    }
    ASSERT_EQ(at, input.size());
    // Equality is exact, with no tolerance: splitting the input must not change even the rounding
    // of the sums.
    EXPECT_EQ(got, expected);

    // Against a direct convolution with the zero history in front.
    std::vector<float> padded(taps.size() - 1, 0.0f);
    padded.insert(padded.end(), input.begin(), input.end());
    for (size_t k = 0; k < expected.size(); k += 97) {
        double acc = 0;
        for (size_t p = 0; p < taps.size(); ++p) {
            // Output k covers 127 padded samples from k * 3, the newest being input[k * 3]; for k
            // = 0 the other 126 are the zero history.
            acc += padded[k * 3 + p] * taps[p];
        }
        ASSERT_NEAR(expected[k], acc, 1e-5) << k;
    }

    // 4,000 samples leave one over after 1,333 outputs. Without a reset, that sample and the old
    // history would shift and alter the second run.
    whole.reset();
    std::vector<float> again;
    whole.process(input, again);
    EXPECT_EQ(again, expected);
}

TEST(RealDecimator, RefusesEmptyTapsAndZeroFactor) {
    EXPECT_THROW(RealDecimator({}, 2), std::invalid_argument);
    EXPECT_THROW(RealDecimator({1.0f}, 0), std::invalid_argument);
}

}  // namespace

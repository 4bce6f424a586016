// SPDX-License-Identifier: MIT
#include "ui/design/indicator_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

// These tests call the indicator rules as plain functions, with no widget or real clock. The halo
// tests pass in milliseconds and check the curve over one period, its repeat and its fallback for
// unusable times. The meter tests check how many bars light for a value, which zone each bar
// belongs to and how wide the row is. The two constants below supply the non-finite inputs to both
// groups.
constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

}  // namespace

TEST(LiveDotHalo, GrowsAndFadesThenStartsAgain) {
    const LiveDotHalo start = liveDotHalo(0);
    EXPECT_DOUBLE_EQ(start.scale, 0.4);  // 6 pt of 15: hidden behind the 7 pt dot
    EXPECT_DOUBLE_EQ(start.opacity, 1.0);

    // Eased out: more than half of the growth happens in the first half of the period.
    const LiveDotHalo half = liveDotHalo(kLiveDotPeriodMs / 2);
    EXPECT_GT(half.scale, 0.7);
    EXPECT_LT(half.opacity, 0.5);

    const LiveDotHalo late = liveDotHalo(kLiveDotPeriodMs - 1);
    EXPECT_NEAR(late.scale, 1.0, 0.01);
    EXPECT_NEAR(late.opacity, 0.0, 0.01);

    // Repeats without reversing: the next period starts small and opaque again.
    EXPECT_EQ(liveDotHalo(kLiveDotPeriodMs), start);
    // 350 ms into the fourth period must equal 350 ms into the first exactly, so only the position
    // within the period may count.
    EXPECT_EQ(liveDotHalo(3 * kLiveDotPeriodMs + 350), liveDotHalo(350));

    double previous = 0;
    for (double ms = 0; ms < kLiveDotPeriodMs; ms += 50) {
        SCOPED_TRACE(ms);
        const LiveDotHalo h = liveDotHalo(ms);
        EXPECT_GE(h.scale, previous);
        // Size and opacity move in lockstep: opacity 1 gives 0.4, 0.5 gives 0.7 and 0 gives 1.0.
        EXPECT_NEAR(h.scale, 0.4 + 0.6 * (1 - h.opacity), 1e-9);
        previous = h.scale;
    }
}

TEST(LiveDotHalo, BadClockReadsAsResting) {
    // NaN compares false with everything, so a check like ms < 0 alone would not catch it.
    for (double ms : {-1.0, double(kInf), double(kNaN)}) {
        SCOPED_TRACE(ms);
        EXPECT_EQ(liveDotHalo(ms), kLiveDotRestingHalo);
    }
}

TEST(SignalMeter, LitBars) {
    struct Row {
        const char* name;
        float snr;
        int segments;
        int lit;
    };
    // Full scale is 40, and the lit count is snr / 40 * segments rounded down: 39 over 20 bars is
    // 19.5 and lights 19, 13 over 10 bars is 3.25 and lights 3.
    const Row rows[] = {
        {"half_scale",                20,    20, 10},
        {"just_under_full_truncates", 39,    20, 19},
        {"full_scale",                40,    20, 20},
        {"above_full_scale_clamps",   60,    20, 20},
        {"below_zero_lights_none",    -3,    20, 0 },
        {"zero",                      0,     20, 0 },
        {"just_under_one_bar",        1.99f, 20, 0 },
        {"one_bar",                   2,     20, 1 },
        {"ten_bars_of_4_db",          13,    10, 3 },
 // Clamped before the integer conversion: these overflow an int if truncated first.
        {"huge",                      3e38f, 20, 20},
        {"infinite",                  kInf,  20, 20},
        {"minus_infinite",            -kInf, 20, 0 },
        {"nan_lights_nothing",        kNaN,  20, 0 },
        {"no_segments",               30,    0,  0 },
        {"negative_segments",         30,    -4, 0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(signalMeterLit(row.snr, row.segments), row.lit);
    }
}

TEST(SignalMeter, ZonesOfTwentyBars) {
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        // Indexes start at 0, so twenty bars split into 10 teal, 6 amber and 4 red.
        const MeterZone expected =
            i <= 9 ? MeterZone::teal : (i <= 15 ? MeterZone::amber : MeterZone::red);
        EXPECT_EQ(signalMeterZone(i, 20), expected);
    }
    // Twenty bars 5 wide with 19 gaps of 2 make 138. With no bars the same sum would give -2,
    // hence the separate zero check.
    EXPECT_DOUBLE_EQ(signalMeterWidth(20), 20 * 5 + 19 * 2);
    EXPECT_DOUBLE_EQ(signalMeterWidth(0), 0);
}

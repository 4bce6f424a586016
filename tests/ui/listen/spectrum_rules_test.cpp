// SPDX-License-Identifier: MIT
#include "ui/listen/spectrum_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace spectrum_rules;

// The rows fit a floor rounded down to a multiple of 5 dB, a bottom 12 dB below that and a top 72
// dB above the bottom. -75.1 goes down to -80 and gives -92 to -20, while -75.0 is already on a
// step and gives -87 to -15. The window therefore stays put while the floor wavers inside one
// step.
TEST(SpectrumRules, LevelWindowFollowsTheNoiseFloorInFiveDbSteps) {
    struct Row {
        float floor;
        float lo;
        float hi;
    };
    const Row rows[] = {
        {-93.2f, -107, -35},
        {-75.0f, -87,  -15},
        {-75.1f, -92,  -20}
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.floor);
        EXPECT_EQ(levelWindow(row.floor), (LevelWindow{row.lo, row.hi}));
    }
    const LevelWindow last{-107, -35};
    // A floor that is not finite keeps the window passed as the second argument, so the plot does
    // not jump.
    EXPECT_EQ(levelWindow(std::numeric_limits<float>::quiet_NaN(), last), last);
    EXPECT_EQ(levelWindow(-std::numeric_limits<float>::infinity(), last), last);
    // Levels outside the window are clamped to its edges. Y grows downwards, so 100 is the bottom,
    // and a NaN level lands there too.
    EXPECT_DOUBLE_EQ(levelY(-200, last, 100), 100);
    EXPECT_DOUBLE_EQ(levelY(0, last, 100), 0);
    EXPECT_DOUBLE_EQ(levelY(std::numeric_limits<float>::quiet_NaN(), last, 100), 100);
}

TEST(SpectrumRules, GridStepsAndDecimals) {
    struct Row {
        double span;
        double step;
        int decimals;
    };
    // The steps cut the span into 4 to 7 intervals: 2.4 MHz by 500 kHz is 4.8, 35 kHz by 5 kHz is
    // 7.
    const Row rows[] = {
        {2'400'000,  500'000,   2},
        {150'000,    25'000,    2},
        {12'000'000, 2'000'000, 2},
        {35'000,     5'000,     3},
        {2'000,      500,       4},
        {100,        20,        4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.span);
        EXPECT_DOUBLE_EQ(gridStep(row.span), row.step);
        EXPECT_EQ(gridDecimals(gridStep(row.span)), row.decimals);
    }
    // The first argument is the low edge: 103.7 to 106.1 MHz holds five multiples of 500 kHz,
    // 104.0 to 106.0. The first lies at 0.3 / 2.4 x 1200 = 150.
    const auto lines = frequencyGrid(103'700'000, 2'400'000, 1200);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].label, QStringLiteral("104.00"));
    EXPECT_DOUBLE_EQ(lines[0].x, 150);
    EXPECT_EQ(lines[1].label, QStringLiteral("104.50"));
}

TEST(SpectrumRules, NoGridForABadSpan) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (double span : {0.0, -1.0, nan, inf}) {
        SCOPED_TRACE(span);
        EXPECT_TRUE(frequencyGrid(100e6, span, 800).empty());
    }
    EXPECT_TRUE(frequencyGrid(nan, 2.4e6, 800).empty());
    EXPECT_EQ(levelGrid({-107, -35}).size(), 7u);  // -100 .. -40
}

TEST(SpectrumRules, TraceKeepsPeaksAndSmoothsDips) {
    // One bin per column at width 7, scale 1.
    std::vector<float> spike(7, -100.0f);
    spike[3] = -40.0f;
    auto out = traceLevels(spike, 7, 1);
    ASSERT_EQ(out.size(), 7u);
    // The 0.25, 0.5, 0.25 smoothing alone would give -70, so the limit of 3 dB below the column's
    // own level decides.
    EXPECT_FLOAT_EQ(out[3], -43.0f);  // lowered by at most 3 dB
    EXPECT_FLOAT_EQ(out[2], -85.0f);  // 0.25 x -40 + 0.75 x -100
    std::vector<float> dip = {-50, -50, -60, -90, -70, -50, -50};
    out = traceLevels(dip, 7, 1);
    // This is -77.5, above the 3 dB limit of -93, so here the smoothed value stands.
    EXPECT_FLOAT_EQ(out[3], 0.25f * -60 + 0.5f * -90 + 0.25f * -70);
    // Many bins per column: the strongest wins.
    std::vector<float> many(4096, -100.0f);
    many[2049] = -20.0f;
    // Width times scale gives 800 columns, about five bins each, so one strong bin must survive
    // the reduction and then loses its 3 dB.
    out = traceLevels(many, 400, 2);
    ASSERT_EQ(out.size(), 800u);
    EXPECT_FLOAT_EQ(*std::max_element(out.begin(), out.end()), -23.0f + 0.0f + 0.0f);
}

TEST(SpectrumRules, TraceEdgeCases) {
    EXPECT_TRUE(traceLevels({}, 100, 1).empty());
    const std::vector<float> one = {-50};
    EXPECT_TRUE(traceLevels(one, 100, 1).empty());
    // Narrower than 3 device pixels: two unsmoothed columns.
    const std::vector<float> bins = {-10, -90, -90, -90};
    const auto two = traceLevels(bins, 1, 1);
    ASSERT_EQ(two.size(), 2u);
    EXPECT_FLOAT_EQ(two[0], -10);
    EXPECT_FLOAT_EQ(two[1], -90);
    // Bins that are not numbers count as -200 dB and never poison their neighbours.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> bad = {nan, nan, std::numeric_limits<float>::infinity(), -50, nan};
    for (float v : traceLevels(bad, 5, 1)) {
        EXPECT_TRUE(std::isfinite(v));
    }
    // A NaN width must still give columns; converting NaN to an integer count is undefined in C++.
    EXPECT_FALSE(traceLevels(bad, std::numeric_limits<double>::quiet_NaN(), 1).empty());
}

TEST(SpectrumRules, PassbandSidesAndMinimumWidth) {
    const Band usb = passband(14'200'000, 2'400, DemodMode::usb);
    EXPECT_DOUBLE_EQ(usb.low, 14'200'000);
    EXPECT_DOUBLE_EQ(usb.high, 14'202'400);
    const Band lsb = passband(7'100'000, 2'400, DemodMode::lsb);
    EXPECT_DOUBLE_EQ(lsb.high, 7'100'000);
    EXPECT_DOUBLE_EQ(lsb.low, 7'097'600);
    const Band fm = passband(100e6, 180e3, DemodMode::wfm);
    EXPECT_DOUBLE_EQ(fm.low, 100e6 - 90e3);
    // 2.4 kHz in a 2.4 MHz span over 800 pt is 0.8 pt: drawn 3 pt wide from its low edge.
    const Extent e = passbandExtent(usb, 13'000'000, 2'400'000, 800);
    EXPECT_DOUBLE_EQ(e.x, 400);
    EXPECT_DOUBLE_EQ(e.width, 3);
}

TEST(SpectrumRules, HoverReadout) {
    // The label normally starts 8 pt right of the pointer, as in the next line. At 760 that would
    // leave 32 pt of the 800, so it is held at 600.
    EXPECT_DOUBLE_EQ(hoverLabelX(760, 800), 600);
    EXPECT_DOUBLE_EQ(hoverLabelX(100, 800), 108);
    EXPECT_DOUBLE_EQ(hoverFrequency(400, 100e6, 2e6, 800), 101e6);
    EXPECT_EQ(hoverText(1'000'000'000.0), QStringLiteral("1000.0000 MHz"));
    EXPECT_TRUE(hoverText(118'100'000.0).endsWith(QStringLiteral(" · 118.1000 MHz")));
}

TEST(SpectrumRules, ZoomScrollAndPinch) {
    ZoomAccumulator acc;
    EXPECT_EQ(acc.addPixels(10), 0);
    EXPECT_EQ(acc.addPixels(20), 0);  // exactly 30: not yet
    EXPECT_EQ(acc.addPixels(0.5), 1);
    EXPECT_EQ(acc.addPixels(30), 0);  // the count restarted
    // The 30 left over from the line above counts against this: 30 - 61 = -31, just past the
    // threshold the other way.
    EXPECT_EQ(acc.addPixels(-61), -1);
    ZoomAccumulator wheel;
    EXPECT_EQ(wheel.addAngle(120), 1);  // one notch, one step
    EXPECT_EQ(wheel.addAngle(-120), -1);
    EXPECT_EQ(wheel.addAngle(60), 0);  // half a notch of a fine wheel
    EXPECT_EQ(wheel.addAngle(60), 1);

    const std::array<double, 5> levels{1, 2, 4, 8, 16};
    // The nearest level is chosen on a log2 scale, where the border between 2 and 4 is about
    // 2.828. 4 x 0.7 = 2.8 falls to 2, and 4 x 0.71 = 2.84 goes to 4, although plain distance
    // would pick 2 for both.
    EXPECT_DOUBLE_EQ(pinchZoom(4, 0.7, levels), 2);
    EXPECT_DOUBLE_EQ(pinchZoom(4, 0.71, levels), 4);
    EXPECT_DOUBLE_EQ(pinchZoom(2, 1.5, levels), 4);
    EXPECT_DOUBLE_EQ(pinchZoom(2, 0, levels), 2);  // log2(0) is no target: keep the zoom
    EXPECT_EQ(zoomFactorText(1), QStringLiteral("1×"));
    EXPECT_EQ(zoomFactorText(16), QStringLiteral("16×"));
}

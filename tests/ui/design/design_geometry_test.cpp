// SPDX-License-Identifier: MIT
#include "ui/design/design_geometry.h"

#include <limits>

#include <gtest/gtest.h>

#include "ui/design/icons.h"

// Compares the sizes, rectangles and mappings computed for the design controls with numbers worked
// out by hand, with no application object or widget created. The table-driven tests put the row
// into SCOPED_TRACE, so a failure tells which input broke. Results of fractional factors are
// compared within 1e-9, while values that must come out exactly, such as paddings and clamped
// ends, use the stricter checks. A change to a padding or ratio in the geometry code has to be
// matched by the literals here.
TEST(IconTileGeometry, SymbolIsFiftySixHundredthsOfTheSide) {
    struct Row {
        TileSize size;
        double side;
        double symbol;
    };
    const Row rows[] = {
        {TileSize::Inline,  20, 11.2 },
        {TileSize::Regular, 28, 15.68},
        {TileSize::Large,   36, 20.16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.side);
        const IconTileGeometry g = iconTileGeometry(row.size);
        EXPECT_DOUBLE_EQ(g.side, row.side);
        EXPECT_NEAR(g.symbolPoints, row.symbol, 1e-9);
        // Centred and inside the square.
        EXPECT_NEAR(g.iconBox.center().x(), row.side / 2, 1e-9);
        EXPECT_NEAR(g.iconBox.center().y(), row.side / 2, 1e-9);
        EXPECT_LE(g.iconBox.width(), row.side);
    }
}

TEST(PowerButtonGeometry, SymbolSizeAndOffShift) {
    struct Row {
        double size;
        bool on;
        double symbol;
        double offset;
    };
    // The symbol is 0.36 of the disc and the off shift 0.03 of it: 44 gives 15.84 and 1.32, 60
    // gives 21.6 and 1.8. Switched on, the shift is zero.
    const Row rows[] = {
        {44, false, 15.84, 1.32},
        {44, true,  15.84, 0.0 },
        {60, false, 21.6,  1.8 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.size) + (row.on ? " on" : " off"));
        const PowerButtonGeometry g = powerButtonGeometry(row.size, row.on);
        EXPECT_NEAR(g.symbolPoints, row.symbol, 1e-9);
        EXPECT_NEAR(g.offsetX, row.offset, 1e-9);
        // The shift moves the icon box sideways only. For 44 and off, its centre is at x = 23.32
        // and y = 22, while the disc keeps filling the whole square.
        EXPECT_NEAR(g.iconBox.center().x(), row.size / 2 + row.offset, 1e-9);
        EXPECT_NEAR(g.iconBox.center().y(), row.size / 2, 1e-9);
        EXPECT_EQ(g.disc, QRectF(0, 0, row.size, row.size));
    }
}

TEST(ChipGeometry, PaddingGapAndGrowthWithTheTitle) {
    const double line = 14;
    const ChipGeometry g = chipGeometry(40, line);
    // Taken from iconBox() instead of a literal, so this test holds the paddings and the gap but
    // not the ratio between point size and box.
    const double icon = iconBox(10);
    EXPECT_DOUBLE_EQ(g.iconBox.left(), 9);
    EXPECT_DOUBLE_EQ(g.textRect.left() - g.iconBox.right(), 5);
    // The total width is rounded up to a whole number; the parts inside keep their fractions.
    EXPECT_DOUBLE_EQ(g.size.width(), std::ceil(9 + icon + 5 + 40 + 9));
    EXPECT_DOUBLE_EQ(g.size.height(), 3 + line + 3);
    // A long title is never cut: the chip grows by exactly the extra text.
    const ChipGeometry wide = chipGeometry(400, line);
    // 360 is a whole number, so rounding up adds the same amount to both widths and the difference
    // stays exact.
    EXPECT_DOUBLE_EQ(wide.size.width() - g.size.width(), 360);
    EXPECT_DOUBLE_EQ(wide.textRect.width(), 400);
}

TEST(PillGeometry, SymbolOnlyWhenGiven) {
    const PillGeometry plain = pillGeometry(30, 15, false);
    const PillGeometry with = pillGeometry(30, 15, true);
    // A null QRectF has zero width and height. Without a symbol the gap is dropped too, so the
    // text starts right at the padding.
    EXPECT_TRUE(plain.iconBox.isNull());
    EXPECT_DOUBLE_EQ(plain.textRect.left(), PillGeometry::kPadH);
    EXPECT_DOUBLE_EQ(with.textRect.left(), PillGeometry::kPadH + iconBox(11) + PillGeometry::kGap);
    EXPECT_GT(with.size.width(), plain.size.width());
}

TEST(PopoverGeometry, FixedWidthGrowsDownwards) {
    const PopoverGeometry short_ = popoverGeometry(16, 15);
    const PopoverGeometry long_ = popoverGeometry(16, 150);
    EXPECT_DOUBLE_EQ(short_.size.width(), 280);
    EXPECT_DOUBLE_EQ(long_.size.width(), 280);
    // Padding, title line, gap, text and padding add up to 65. With a text of 150 the sum is 200,
    // which is the 135 more checked next.
    EXPECT_DOUBLE_EQ(short_.size.height(), 14 + 16 + 6 + 15 + 14);
    EXPECT_DOUBLE_EQ(long_.size.height() - short_.size.height(), 135);
    EXPECT_DOUBLE_EQ(long_.textRect.width(), 280 - 28);
}

TEST(RecordingDot, OpacityPulsesOverOnePointSixSeconds) {
    struct Row {
        double ms;
        double opacity;
    };
    // The cycle lasts 1600 ms and peaks halfway. 400 ms lies midway between 0.35 and 1.0, hence
    // 0.675, and 2400 ms is one cycle plus 800 ms, so it peaks again. Negative and NaN times read
    // as the start of the cycle.
    const Row rows[] = {
        {0,                                        0.35 },
        {400,                                      0.675},
        {800,                                      1.0  },
        {1200,                                     0.675},
        {1600,                                     0.35 },
        {2400,                                     1.0  },
        {3200,                                     0.35 },
        {-5,                                       0.35 },
        {std::numeric_limits<double>::quiet_NaN(), 0.35 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        EXPECT_NEAR(recordingDotOpacity(row.ms), row.opacity, 1e-9);
    }
    // Eased: slow at the ends, fast in the middle.
    EXPECT_LT(recordingDotOpacity(80) - 0.35, (1.0 - 0.35) * 0.1);
}

TEST(DockSliderMapping, ValueToPositionAndBack) {
    struct Row {
        const char* name;
        double value, lo, hi;
        int position;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The position is the value's share of the range in thousandths, rounded: 20 of 59 is 338.98,
    // so 339. An empty or inverted range gives 0 instead of a division by zero or a negative span.
    const Row rows[] = {
        {"low_end",        0,   0,   1,  0   },
        {"high_end",       1,   0,   1,  1000},
        {"middle",         0.5, 0,   1,  500 },
        {"negative_range", -30, -60, 0,  500 },
        {"gain_steps",     20,  0,   59, 339 },
        {"below_clamps",   -5,  0,   1,  0   },
        {"above_clamps",   7,   0,   1,  1000},
        {"nan_reads_low",  nan, 0,   1,  0   },
        {"empty_range",    3,   2,   2,  0   },
        {"inverted_range", 3,   5,   1,  0   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sliderPositionForValue(row.value, row.lo, row.hi), row.position);
    }
    // Ends map back exactly; the middle within one step.
    EXPECT_EQ(valueForSliderPosition(0, -60, 0), -60);
    EXPECT_EQ(valueForSliderPosition(1000, -60, 0), 0);
    // Position 339 maps back to 20.001, because one slider step covers 0.059 of this range.
    EXPECT_NEAR(valueForSliderPosition(339, 0, 59), 20, 59.0 / 1000);
    EXPECT_EQ(valueForSliderPosition(2000, 0, 1), 1);
    EXPECT_EQ(valueForSliderPosition(-3, 0, 1), 0);
    EXPECT_EQ(valueForSliderPosition(500, 2, 2), 2);
}

TEST(DockTrack, NeverNarrowerThanEightyNorWiderThanItsWidth) {
    struct Row {
        double offered, ideal, width;
    };
    // The smaller of offered and ideal width wins, then 80 is the floor. An offer of 40 therefore
    // still yields 80, more than was offered.
    const Row rows[] = {
        {300, 140, 140},
        {100, 140, 100},
        {40,  140, 80 },
        {300, 60,  80 },
        {120, 200, 120},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.offered) + " of " + std::to_string(row.ideal));
        EXPECT_DOUBLE_EQ(dockTrackWidth(row.offered, row.ideal), row.width);
    }
}

TEST(Hairline, DrawnInsideTheEdge) {
    // A pen is centred on its path, so a 0.5 line needs an inset of 0.25 on each side to stay
    // inside; width and height each shrink by 0.5.
    const QRectF r = hairlineRect(QRectF(0, 0, 100, 40), 0.5);
    EXPECT_EQ(r, QRectF(0.25, 0.25, 99.5, 39.5));
}

// SPDX-License-Identifier: MIT
// The scope's spectrum drawn into pixels: where the trace crosses each column, and the pixels
// above, below and on it.
#include "ui/station/scope_raster_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace {

constexpr LevelWindow kWindow{-110, -40};

TEST(TraceColumns, FollowsTheSegmentsBetweenLevels) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const struct Row {
        const char* name;
        std::vector<float> levels;
        int column;
        float centre, low, high;
    } rows[] = {
  // From the bottom of the window at x = 0 to its top at x = 10, over 70 rows.
        {"rising line, first column", {-110, -40},       0, 66.5f, 63.0f, 70.0f},
        {"rising line, last column",  {-110, -40},       9, 3.5f,  0.0f,  7.0f },
 // Levels outside the window are held at its edges.
        {"clamped above",             {-20, -20},        4, 0.0f,  0.0f,  0.0f },
        {"clamped below",             {-200, -200},      4, 70.0f, 70.0f, 70.0f},
 // Not finite: at the bottom, whatever the sign.
        {"not a number",              {nan, nan},        4, 70.0f, 70.0f, 70.0f},
        {"infinite",                  {inf, -inf},       4, 70.0f, 70.0f, 70.0f},
 // Three levels over ten columns: the peak at x = 5 lies on the border of column 4 and 5.
        {"peak between two columns",  {-110, -40, -110}, 4, 7.0f,  0.0f,  14.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const TraceColumns columns = traceColumns(row.levels, kWindow, 10, 70);
        ASSERT_EQ(columns.centre.size(), 10u);
        const auto c = size_t(row.column);
        EXPECT_NEAR(columns.centre[c], row.centre, 1e-3);
        EXPECT_NEAR(columns.low[c], row.low, 1e-3);
        EXPECT_NEAR(columns.high[c], row.high, 1e-3);
    }
}

TEST(TraceColumns, ANarrowPeakAmongManyLevelsStaysVisible) {
    // 2001 levels into 100 columns: twenty to a column, one of them at the top.
    std::vector<float> levels(2001, -110.0f);
    levels[1010] = -40.0f;
    const TraceColumns columns = traceColumns(levels, kWindow, 100, 70);
    ASSERT_EQ(columns.low.size(), 100u);
    EXPECT_FLOAT_EQ(columns.low[50], 0.0f);
    EXPECT_FLOAT_EQ(columns.low[49], 70.0f);
    EXPECT_FLOAT_EQ(columns.low[51], 70.0f);
}

TEST(TraceColumns, FewerThanTwoLevelsOrNoRoomGiveNone) {
    EXPECT_TRUE(traceColumns({}, kWindow, 10, 70).centre.empty());
    EXPECT_TRUE(traceColumns({-90}, kWindow, 10, 70).centre.empty());
    EXPECT_TRUE(traceColumns({-90, -80}, kWindow, 0, 70).centre.empty());
    EXPECT_TRUE(traceColumns({-90, -80}, kWindow, 10, 0).centre.empty());
}

constexpr QRgb kGround = 0xFF000000;
constexpr QRgb kFilled = 0xFF0000FF;
constexpr QRgb kTrace = 0xFFFFFFFF;

TEST(RasterSpectrum, GroundAboveFillBelowAndABlendedLine) {
    // A flat trace at 3.0 rows, 1 pixel thick: half of row 2 and half of row 3.
    TraceColumns columns;
    columns.centre.assign(4, 3.0f);
    columns.low.assign(4, 3.0f);
    columns.high.assign(4, 3.0f);
    QImage image(4, 6, QImage::Format_RGB32);
    image.fill(0xFF00FF00);
    SpectrumRows rows;
    rasterSpectrum(image, columns, std::vector<std::uint32_t>(6, kGround),
                   std::vector<std::uint32_t>(6, kFilled), kTrace, 1.0f, rows);
    EXPECT_EQ(rows.clean, std::vector<int>(4, 2));
    EXPECT_EQ(rows.settled, std::vector<int>(4, 4));
    for (int x = 0; x < 4; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(image.pixel(x, 0), kGround);
        EXPECT_EQ(image.pixel(x, 1), kGround);
        EXPECT_EQ(image.pixel(x, 2), 0xFF808080u);  // half white over black
        EXPECT_EQ(image.pixel(x, 3), 0xFF8080FFu);  // half white over blue
        EXPECT_EQ(image.pixel(x, 4), kFilled);
        EXPECT_EQ(image.pixel(x, 5), kFilled);
    }
}

TEST(RasterSpectrum, ShortInputsLeaveTheRestAndStayInside) {
    const struct Row {
        const char* name;
        size_t columns, ground, filled;
        int untouchedFromColumn, untouchedFromRow;
    } rows[] = {
        {"fewer columns than the image", 2, 6, 6, 2, 6},
        {"shorter ground column",        4, 3, 6, 4, 3},
        {"shorter filled column",        4, 6, 2, 4, 2},
        {"no columns: ground only",      0, 6, 6, 4, 6},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TraceColumns columns;
        columns.centre.assign(row.columns, 4.0f);
        columns.low.assign(row.columns, 4.0f);
        columns.high.assign(row.columns, 4.0f);
        QImage image(4, 6, QImage::Format_RGB32);
        image.fill(0xFF00FF00);
        SpectrumRows memory;
        rasterSpectrum(image, columns, std::vector<std::uint32_t>(row.ground, kGround),
                       std::vector<std::uint32_t>(row.filled, kFilled), kTrace, 0.0f, memory);
        const int rowsDrawn = int(std::min(row.ground, row.filled));
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 4; ++x) {
                const bool untouched =
                    y >= row.untouchedFromRow || (x >= row.untouchedFromColumn && row.columns > 0);
                if (untouched) {
                    EXPECT_EQ(image.pixel(x, y), 0xFF00FF00u) << x << "," << y;
                } else if (row.columns == 0 && y < rowsDrawn) {
                    EXPECT_EQ(image.pixel(x, y), kGround) << x << "," << y;
                }
            }
        }
    }
}

// Drawing a frame over the previous one, only the rows either trace reaches rewritten, gives the
// same picture as drawing it afresh, wherever the trace moves.
TEST(RasterSpectrum, AFrameOverTheLastMatchesAFreshOne) {
    constexpr int kRows = 40;
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    auto flat = [](float y) {
        TraceColumns columns;
        columns.centre.assign(8, y);
        columns.low.assign(8, y);
        columns.high.assign(8, y);
        return columns;
    };
    auto peak = [&](float floor, float top) {
        TraceColumns columns = flat(floor);
        columns.low[3] = top;
        columns.centre[3] = top + 1;
        return columns;
    };
    const struct Row {
        const char* name;
        TraceColumns before, after;
        std::vector<int> first;  // the first non-ground row of each column of `after`
    } rows[] = {
        {"the trace rises",       flat(30), flat(10),                   std::vector<int>(8, 9)                },
        {"the trace falls",       flat(10), flat(30),                   std::vector<int>(8, 29)               },
        {"the floor moves a row", flat(30), flat(31),                   std::vector<int>(8, 30)               },
        {"a peak goes away",      peak(30,  5),                         flat(30),           std::vector<int>(8, 29)},
        {"a peak comes",                       flat(30),                  peak(30,              5),        {29, 29, 29, 4, 29, 29, 29, 29}          },
        {"levels that are not finite",                       peak(30,    5), flat(kNaN),              std::vector<int>(8,            kRows)},
        {"from nothing",                 flat(kNaN),                         flat(20),                                      std::vector<int>(8,                              19)    },
    };
    const std::vector<std::uint32_t> ground(kRows, kGround);
    std::vector<std::uint32_t> filled(kRows);
    for (int y = 0; y < kRows; ++y) {
        filled[size_t(y)] = 0xFF000000u | std::uint32_t(y);  // a gradient, so rows differ
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QImage image(8, kRows, QImage::Format_RGB32);
        image.fill(0xFF00FF00);
        SpectrumRows memory;
        rasterSpectrum(image, row.before, ground, filled, kTrace, 2.0f, memory);
        rasterSpectrum(image, row.after, ground, filled, kTrace, 2.0f, memory);
        EXPECT_EQ(memory.clean, row.first);
        QImage fresh(8, kRows, QImage::Format_RGB32);
        fresh.fill(0xFF00FF00);
        SpectrumRows none;
        rasterSpectrum(fresh, row.after, ground, filled, kTrace, 2.0f, none);
        EXPECT_EQ(none.clean, row.first);
        EXPECT_EQ(none.settled, memory.settled);
        EXPECT_TRUE(image == fresh);
    }
}

}  // namespace

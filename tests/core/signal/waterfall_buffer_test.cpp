// SPDX-License-Identifier: MIT
#include "core/signal/waterfall_buffer.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) {
    return 0xFF000000u | (r << 16) | (g << 8) | b;
}

TEST(WaterfallPalette, PublishedEntries) {
    struct Row {
        int index;
        uint32_t word;
    };
    const Row rows[] = {
        {0,   rgb(8,   11,  19) },
        {51,  rgb(12,  30,  81) },
        {204, rgb(249, 219, 114)},
        {255, rgb(255, 255, 255)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.index);
        EXPECT_EQ(WaterfallBuffer::palette()[static_cast<size_t>(row.index)], row.word);
    }
    for (uint32_t word : WaterfallBuffer::palette()) {
        EXPECT_EQ(word >> 24, 0xFFu);
    }
}

// Every pixel of the image's first row.
std::vector<uint32_t> topRow(const WaterfallBuffer& w) {
    const QImage image = w.image();
    const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(0));
    return {line, line + image.width()};
}

TEST(WaterfallBuffer, FreshImageIsUniformlyEmpty) {
    WaterfallBuffer w(16, 8);
    const QImage image = w.image();
    ASSERT_EQ(image.width(), 16);
    ASSERT_EQ(image.height(), 8);
    for (int y = 0; y < 8; ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        for (int x = 0; x < 16; ++x) {
            ASSERT_EQ(line[x], WaterfallBuffer::kEmptyPixel);
        }
    }
}

TEST(WaterfallBuffer, LevelsMapToPaletteEntries) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        const char* name;
        float db;
        int entry;
    };
    const Row rows[] = {
        {"at_floor",      -110.0f, 0  },
        {"below_floor",   -150.0f, 0  },
        {"at_ceiling",    -30.0f,  255},
        {"above_ceiling", 10.0f,   255},
        {"middle",        -70.0f,  127},
        {"nan_is_floor",  nan,     0  },
        {"inf_is_floor",  inf,     0  },
        {"-inf_is_floor", -inf,    0  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WaterfallBuffer w(8, 4);
        const std::vector<float> line(8, row.db);
        w.push(line);
        for (uint32_t pixel : topRow(w)) {
            EXPECT_EQ(pixel, WaterfallBuffer::palette()[static_cast<size_t>(row.entry)]);
        }
    }
}

TEST(WaterfallBuffer, NonFiniteBinDoesNotHideItsNeighbour) {
    WaterfallBuffer w(2, 2);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Column 0 takes bins 0 and 1; column 1 takes bins 2 and 3.
    w.push(std::vector<float>{nan, -30.0f, -30.0f, std::numeric_limits<float>::infinity()});
    const auto row = topRow(w);
    EXPECT_EQ(row[0], WaterfallBuffer::palette()[255]);
    EXPECT_EQ(row[1], WaterfallBuffer::palette()[255]);
}

TEST(WaterfallBuffer, NewestLineOnTopAndOldestScrollsOut) {
    const int height = 4;
    WaterfallBuffer w(3, height);
    // Line k is drawn at a distinct level so its rows can be told apart.
    auto levelOf = [](int k) { return -110.0f + 10.0f * static_cast<float>(k); };
    for (int k = 0; k <= height; ++k) {
        w.push(std::vector<float>(3, levelOf(k)));
        EXPECT_EQ(topRow(w)[0], WaterfallBuffer::palette()[static_cast<size_t>(
                                    static_cast<int>(10.0f * k / 80.0f * 255.0f))]);
    }
    // After height + 1 pushes line 0 is gone: the rows from top to bottom are lines 4, 3, 2, 1.
    const QImage image = w.image();
    for (int y = 0; y < height; ++y) {
        const int k = height - y;
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        SCOPED_TRACE(y);
        EXPECT_EQ(line[0], WaterfallBuffer::palette()[static_cast<size_t>(
                               static_cast<int>(10.0f * k / 80.0f * 255.0f))]);
    }
}

TEST(WaterfallBuffer, ColumnsTakeStrongestBinOrRepeatBins) {
    WaterfallBuffer wide(2048, 2);
    // 4096 bins: the odd bin of each pair is strong; every column must show it.
    std::vector<float> bins(4096, -110.0f);
    for (size_t i = 1; i < bins.size(); i += 2) {
        bins[i] = -30.0f;
    }
    wide.push(bins);
    for (uint32_t pixel : topRow(wide)) {
        ASSERT_EQ(pixel, WaterfallBuffer::palette()[255]);
    }

    WaterfallBuffer repeat(2048, 2);
    std::vector<float> ten(10, -110.0f);
    ten[3] = -30.0f;
    repeat.push(ten);
    const auto row = topRow(repeat);
    int lit = 0;
    for (uint32_t pixel : row) {
        lit += pixel == WaterfallBuffer::palette()[255] ? 1 : 0;
    }
    // Bin 3 owns columns 615..819 (2048 * 3 / 10 rounded up .. 2048 * 4 / 10 rounded up).
    EXPECT_EQ(lit, 205);
    EXPECT_EQ(row[615], WaterfallBuffer::palette()[255]);
    EXPECT_EQ(row[614], WaterfallBuffer::palette()[0]);
}

TEST(WaterfallBuffer, EmptyRowAndClear) {
    WaterfallBuffer w(4, 3);
    w.push(std::vector<float>(4, -30.0f));
    const int top = w.top();
    const QImage before = w.image();
    w.push({});
    EXPECT_EQ(w.top(), top);
    EXPECT_EQ(w.image(), before);

    w.clear();
    EXPECT_EQ(w.top(), top);
    for (uint32_t pixel : w.pixels()) {
        ASSERT_EQ(pixel, WaterfallBuffer::kEmptyPixel);
    }
    // Only written rows count, past the height too.
    EXPECT_EQ(w.pushed(), 1u);
    for (int i = 0; i < 5; ++i) {
        w.push(std::vector<float>(2, -60.0f));
    }
    EXPECT_EQ(w.pushed(), 6u);
}

// The columns of the picture's rows that show the strongest level, one list per row (newest
// first); a cleared row has none.
std::vector<std::vector<int>> litColumns(const WaterfallBuffer& w) {
    std::vector<std::vector<int>> rows;
    const QImage image = w.image();
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const uint32_t*>(image.constScanLine(y));
        std::vector<int> lit;
        for (int x = 0; x < image.width(); ++x) {
            if (line[x] == WaterfallBuffer::palette()[255]) {
                lit.push_back(x);
            }
        }
        rows.push_back(lit);
    }
    return rows;
}

// Two rows of a 16-column waterfall over 1.000-1.016 MHz (1 kHz a column), each lit in one
// column, then the view moves: the rows stay under the frequencies they showed, or go when the
// new view cannot hold them.
TEST(WaterfallBuffer, RowsFollowTheViewOrAreClearedForAnotherTuning) {
    constexpr double kStart = 1'000'000.0;
    constexpr double kSpan = 16'000.0;
    struct Move {
        double startHz;
        double spanHz;
    };
    struct Row {
        const char* name;
        std::vector<Move> moves;
        bool changed;             // whether any follow() answered that it changed the rows
        std::vector<int> newest;  // lit columns of the newest row afterwards
        std::vector<int> older;   // and of the row below it
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Row rows[] = {
        {"same_view",               {{kStart, kSpan}},           false, {8},  {3}},
        {"edge_up_two_columns",     {{kStart + 2'000.0, kSpan}}, true,  {6},  {1}},
        {"edge_down_three_columns", {{kStart - 3'000.0, kSpan}}, true,  {11}, {6}},
        {"row_moved_out_of_view",   {{kStart + 4'000.0, kSpan}}, true,  {4},  {} },
        {"under_half_a_column",     {{kStart + 400.0, kSpan}},   false, {8},  {3}},
 // Five moves of 0.4 column: the rows stand two columns on, not at zero for five roundings.
        {"small_moves_add_up",
         {{kStart + 400.0, kSpan},
          {kStart + 800.0, kSpan},
          {kStart + 1'200.0, kSpan},
          {kStart + 1'600.0, kSpan},
          {kStart + 2'000.0, kSpan}},
         true,                                                          {6},
         {1}                                                                     },
        {"whole_width_away",        {{kStart + kSpan, kSpan}},   true,  {},   {} },
 // 104.9 MHz to 156.8 MHz: nothing of the old band may stand under the new scale.
        {"far_retune",              {{156'000'000.0, kSpan}},    true,  {},   {} },
        {"far_below",               {{1.0, kSpan}},              true,  {},   {} },
        {"zoomed_span",             {{kStart, kSpan / 2}},       true,  {},   {} },
        {"same_edge_wider_span",    {{kStart, kSpan * 2}},       true,  {},   {} },
        {"nan_edge_ignored",        {{nan, kSpan}},              false, {8},  {3}},
        {"zero_span_ignored",       {{kStart + 2'000.0, 0.0}},   false, {8},  {3}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WaterfallBuffer w(16, 4);
        // The first call only records the span.
        EXPECT_FALSE(w.follow(kStart, kSpan));
        std::vector<float> line(16, -110.0f);
        line[3] = -30.0f;
        w.push(line);
        line[3] = -110.0f;
        line[8] = -30.0f;
        w.push(line);
        bool changed = false;
        const uint64_t moves = w.moves();
        for (const Move& move : row.moves) {
            changed = w.follow(move.startHz, move.spanHz) || changed;
        }
        EXPECT_EQ(changed, row.changed);
        // A reader copying new rows only learns of the change from the count.
        EXPECT_EQ(w.moves() > moves, row.changed);
        const auto lit = litColumns(w);
        EXPECT_EQ(lit[0], row.newest);
        EXPECT_EQ(lit[1], row.older);
        for (size_t y = 2; y < lit.size(); ++y) {
            EXPECT_TRUE(lit[y].empty());
        }
    }
}

// A cleared waterfall has nothing to move: following a new span only records it.
TEST(WaterfallBuffer, ClearedRowsOnlyRecordTheNewSpan) {
    WaterfallBuffer w(16, 4);
    EXPECT_FALSE(w.follow(1'000'000.0, 16'000.0));
    w.push(std::vector<float>(16, -30.0f));
    w.clear();
    EXPECT_FALSE(w.follow(1'000'000.0, 8'000.0));
    std::vector<float> line(16, -110.0f);
    line[8] = -30.0f;
    w.push(line);
    // Recorded at the new span: one column up is 500 Hz now.
    EXPECT_TRUE(w.follow(1'000'500.0, 8'000.0));
    EXPECT_EQ(litColumns(w)[0], std::vector<int>{7});
}

TEST(WaterfallBuffer, DegenerateSizeIsEmpty) {
    WaterfallBuffer w(0, 5);
    w.push(std::vector<float>(3, -30.0f));
    EXPECT_TRUE(w.image().isNull());
}

}  // namespace
// SPDX-License-Identifier: MIT
// The main window's size across restarts: what a saved size becomes on the screen it opens on.
#include "ui/shell/window_size_rules.h"

#include <gtest/gtest.h>

namespace {

// Passed to each opening() call as the floor; the expected 860x600 results below come from it and
// change with it.
const QSize kMinimum(860, 600);

// Where the two limits conflict, the minimum wins: 1100x720 saved, on an 800x560 screen, opens at
// 860x600 and so reaches past the screen.
TEST(WindowSize, SavedSizesOpenWithinTheScreenNeverUnderTheMinimum) {
    const struct {
        const char* name;
        std::optional<QSize> saved;
        // A default QSize() is -1x-1, which is invalid; that row expects the saved 1500x950
        // unchanged, not cut down to the minimum.
        QSize available;
        QSize opens;
    } rows[] = {
        {"nothing_saved", std::nullopt, {1920, 1050}, {1100, 720}},
        { "saved_fits",     QSize(1280,         800), {1920, 1050}, {1280, 800}},
        { "saved_on_a_larger_screen",     QSize(2400,        1300),  {1366, 738}, {1366, 738}},
        { "saved_under_the_minimum",      QSize(500,         400), {1920, 1050},  {860, 600}},
        { "screen_smaller_than_minimum",     QSize(1100,         720),   {800, 560},  {860, 600}},
        { "no_screen_known",     QSize(1500,         950),      QSize(), {1500, 950}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowSize::opening(row.saved, row.available, kMinimum), row.opens);
    }
}

TEST(WindowSize, OnlyASizeAWindowCouldHaveIsTaken) {
    const struct {
        const char* name;
        // 64 bits wide, so that 4'000'000'000, too large for the int a QSize holds, reaches
        // fromSaved() unwrapped.
        std::optional<std::int64_t> width;
        std::optional<std::int64_t> height;
        // Empty when either half is missing or unusable: a width of 0 discards the good height of
        // 800 too.
        std::optional<QSize> size;
    } rows[] = {
        {"both", 1200,   800,            QSize(1200, 800)},
        {"no_height",      1200,  std::nullopt,       std::nullopt   },
        {"zero_width",      0, 800,         std::nullopt            },
        {"negative",      -1100,   720,       std::nullopt},
        {"absurd",      4'000'000'000,     720, std::nullopt    },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WindowSize::fromSaved(row.width, row.height), row.size);
    }
}

}  // namespace

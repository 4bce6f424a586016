// SPDX-License-Identifier: MIT
// Where a sheet goes: centred on its window's frame, kept on the screen.
#include "ui/design/sheet_rules.h"

#include <gtest/gtest.h>

namespace {

// Runs sheetTopLeft over a table and expects the sheet's centre on the window's, then the corner
// pulled back inside the available rectangle. A 600 by 520 sheet on the window at -500, 100
// centres at -370, 140, and the screen moves it to 0, 140.
TEST(SheetPlacement, CentredOnTheWindowAndKeptOnTheScreen) {
    const QRect screen(0, 0, 1920, 1050);
    const struct {
        const char* name;
        QSize sheet;
        QRect window;
        // An empty rectangle sets no limit, so -370 stays.
        QRect available;
        QPoint topLeft;
    } rows[] = {
        {"centred_inside",         {600, 520},  {300, 200, 1100, 720}, screen,  {550, 300} },
        {"window_at_the_corner",   {600, 520},  {0, 0, 860, 600},      screen,  {130, 40}  },
        {"window_half_off_screen", {600, 520},  {-500, 100, 860, 600}, screen,  {0, 140}   },
        {"sheet_taller_than_all",  {600, 1200}, {300, 200, 1100, 720}, screen,  {550, 0}   },
        {"no_screen_known",        {600, 520},  {-500, 100, 860, 600}, QRect(), {-370, 140}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(sheetTopLeft(row.sheet, row.window, row.available), row.topLeft);
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// How the activity screen's pieces fit the widths the window gives them.

#include <QFontMetricsF>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "ui/activity/activity_heat_legend.h"
#include "ui/design/type_scale.h"

namespace {

// The legend's two groups share one line where they fit; in the patterns card of a 1100 px window
// (308 pt inside) they do not, and the outlines take a second line instead of running over "Busy".
TEST(HeatLegend, OutlinesTakeASecondLineWhenTheRowIsFull) {
    uiTestApp();
    HeatLegend legend(Qt::red);
    const int line = int(std::ceil(QFontMetricsF(TypeScale::caption()).height()));
    const struct {
        const char* name;
        int width;
        bool twoLines;
    } kRows[] = {
        {"patterns card of a 1920 px window", 1100, false},
        {"wide enough for both groups",       400,  false},
        {"patterns card of a 1100 px window", 308,  true },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(HeatLegend::needsTwoLines(row.width), row.twoLines);
        EXPECT_EQ(legend.heightForWidth(row.width) > line, row.twoLines);
    }
}

}  // namespace

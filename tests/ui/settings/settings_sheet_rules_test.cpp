// SPDX-License-Identifier: MIT
// The settings sheet's stepper, smoothing slider and footer rules.

#include "ui/settings/settings_sheet_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace SettingsSheetRules;

// Checks the settings sheet's arithmetic and footer text as plain functions, without a widget or
// an engine. The tables concentrate on the ends of each range and on values that are not finite,
// where stepping or clamping could go wrong.
TEST(SettingsSheetRules, StepperMovesByFiveHundredthsAndStopsAtTheEnds) {
    struct Row {
        double from;
        int direction;
        double to;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Row& row : {
             // The step is added first and the result then held within ±200: 199.98 + 0.05 is
             // 200.03 and becomes 200. NaN counts as 0, so one step up gives 0.05.
             Row{0,       1,  0.05 },
             Row{0,       -1, -0.05},
             Row{1.5,     1,  1.55 },
             Row{199.98,  1,  200  },
             Row{200,     1,  200  },
             Row{-200,    -1, -200 },
             Row{-199.97, -1, -200 },
             Row{nan,     1,  0.05 }
    }) {
        SCOPED_TRACE(testing::Message() << row.from << " " << row.direction);
        EXPECT_NEAR(steppedCorrection(row.from, row.direction), row.to, 1e-9);
    }
}

TEST(SettingsSheetRules, SmoothingSliderCoversZeroToNinetyFiveHundredths) {
    // Ticks are thousandths, so 0.6 is tick 600, and 0.95 is the last one. Infinity goes to 0 and
    // not to the top end, unlike the finite 2.0, so it cannot simply be clamped.
    EXPECT_EQ(smoothingTick(0.6), 600);
    EXPECT_EQ(smoothingTick(0.95), kSmoothingTicks);
    EXPECT_EQ(smoothingTick(2.0), kSmoothingTicks);
    EXPECT_EQ(smoothingTick(-1.0), 0);
    EXPECT_EQ(smoothingTick(std::numeric_limits<double>::infinity()), 0);
    EXPECT_DOUBLE_EQ(smoothingFactor(600), 0.6);
    EXPECT_DOUBLE_EQ(smoothingFactor(5000), 0.95);
}

TEST(SettingsSheetRules, FooterNamesBothVersions) {
    EXPECT_EQ(footerText(QStringLiteral("1.2.0"), QStringLiteral("1.0.0")),
              QStringLiteral("Sondrelix 1.2.0 · driver 1.0.0"));
}

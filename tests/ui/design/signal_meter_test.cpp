// SPDX-License-Identifier: MIT
#include "ui/design/signal_meter.h"

#include <limits>

#include <QImage>
#include <gtest/gtest.h>

#include "ui/design/recording_dot.h"
#include "ui/design/theme.h"
#include "ui_test_app.h"

// Feeds the meter signal values and checks both the count of lit bars and the pixels it paints for
// them. The expected width of 138 fits twenty bars 5 wide at a step of 7, since 19 * 7 + 5 = 138.
// The animation switch is static, so it goes back on at the end for later tests.
TEST(SignalMeterTest, PaintsTheLitBarsInTheirZones) {
    uiTestApp();
    applyAppearance(false);
    RecordingDot::setAnimationsEnabled(false);
    const Theme& t = Theme::light();
    SignalMeter meter;
    meter.resize(meter.sizeHint());
    meter.show();
    EXPECT_EQ(meter.sizeHint(), QSize(138, 14));
    auto barColour = [&](int i) {
        // Samples 2 into a bar, at half the height of 14.
        const QImage image = meter.grab().toImage();
        return image.pixelColor(int(i * 7 + 2), 7).rgb();
    };
    struct Row {
        float snr;
        int lit;
    };
    for (const Row row : {
             Row{35,                                      17},
             Row{std::numeric_limits<float>::quiet_NaN(), 0 },
             Row{1e30f,                                   20},
             Row{-3,                                      0 }
    }) {
        SCOPED_TRACE(row.snr);
        meter.setSnr(row.snr);
        EXPECT_EQ(meter.lit(), row.lit);
        if (row.lit == 17) {
            EXPECT_EQ(barColour(0), t.teal.rgb());
            EXPECT_EQ(barColour(9), t.teal.rgb());
            EXPECT_EQ(barColour(10), t.amber.rgb());
            EXPECT_EQ(barColour(16), t.red.rgb());
            // With 17 lit, index 17 is the first dark bar.
            EXPECT_NE(barColour(17), t.red.rgb());
        }
        if (row.lit == 0) {
            EXPECT_NE(barColour(0), t.teal.rgb());
        }
    }
    RecordingDot::setAnimationsEnabled(true);
}

// SPDX-License-Identifier: MIT
#include "ui/design/live_dot.h"

#include <QImage>
#include <gtest/gtest.h>

#include "ui/design/recording_dot.h"
#include "ui/design/theme.h"
#include "ui_test_app.h"

namespace {

class LiveDotTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        applyAppearance(false);
    }
    void TearDown() override { RecordingDot::setAnimationsEnabled(true); }
};

}  // namespace

TEST_F(LiveDotTest, PulsesOnlyWhileShown) {
    LiveDot dot(Theme::light().blue);
    EXPECT_EQ(dot.sizeHint(), QSize(15, 15));
    EXPECT_FALSE(dot.isPulsing());
    EXPECT_EQ(dot.halo(), kLiveDotRestingHalo);
    dot.show();
    EXPECT_TRUE(dot.isPulsing());
    dot.hide();
    EXPECT_FALSE(dot.isPulsing());
}

TEST_F(LiveDotTest, StillWithAnimationsOffSoGrabsRepeat) {
    RecordingDot::setAnimationsEnabled(false);
    const QColor blue = Theme::light().blue;
    LiveDot dot(blue);
    dot.show();
    EXPECT_FALSE(dot.isPulsing());
    EXPECT_EQ(dot.halo(), kLiveDotRestingHalo);
    const QImage first = dot.grab().toImage();
    const QImage second = dot.grab().toImage();
    EXPECT_EQ(first, second);
    // The dot's centre is its colour; the corners show no halo at rest.
    EXPECT_EQ(first.pixelColor(7, 7).rgb(), blue.rgb());
    EXPECT_NE(first.pixelColor(1, 7).rgb(), blue.rgb());
}

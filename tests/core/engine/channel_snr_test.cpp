// SPDX-License-Identifier: MIT
#include "core/engine/channel_snr.h"

#include <limits>

#include <gtest/gtest.h>

TEST(ChannelSNR, ScalesTheBinNoiseToTheChannel) {
    // 180 kHz over 2.4 MS/s bins (585.9 Hz): 10 log10(307.2) = 24.87 dB above the bin floor.
    EXPECT_NEAR(channelSNR(-50.0f, -100.0f, 180'000, 2'400'000), 25.13f, 0.01f);
    EXPECT_EQ(channelSNR(-100.0f, -100.0f, 180'000, 2'400'000), 0.0f);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(channelSNR(nan, -100.0f, 180'000, 2'400'000), 0.0f);
    EXPECT_EQ(channelSNR(-50.0f, -100.0f, 180'000, 0), 0.0f);
}

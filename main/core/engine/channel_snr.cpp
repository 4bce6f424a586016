// SPDX-License-Identifier: MIT
#include "core/engine/channel_snr.h"

#include <cmath>

float channelSNR(float signalDB, float noiseFloor, double bandwidth, double sampleRate) {
    const auto ratio = static_cast<float>(bandwidth / (sampleRate * 0.000244140625));
    const float channelNoise = 10.0f * std::log10(ratio) + noiseFloor;
    const float x = signalDB - channelNoise;
    return x >= 0.0f ? x : 0.0f;  // NaN fails the test and gives 0
}

// SPDX-License-Identifier: MIT
#pragma once

// The tuned channel's signal-to-noise ratio in dB, never negative. The noise floor is measured per
// bin of the 4096-point spectrum (sampleRate / 4096 Hz wide), so it is first scaled to the
// channel's bandwidth. Inputs that give no number give 0.
float channelSNR(float signalDB, float noiseFloor, double bandwidth, double sampleRate);

// SPDX-License-Identifier: MIT
#pragma once

#include <QtGlobal>

// Pure rules of the small live indicators (LiveDot, SignalMeter), testable without a display.
// Lengths are points.

// LiveDot: a 7 pt dot over a 15 pt halo. The halo grows from 0.4 to 1.0 of its size while it
// fades from full to no opacity, eased out over 1.4 s, then starts again small and opaque.
inline constexpr double kLiveDotSize = 7;
inline constexpr double kLiveDotHaloSize = 15;
inline constexpr double kLiveDotHaloOpacity = 0.35;  // the halo's fill, before the fade
inline constexpr double kLiveDotPeriodMs = 1400;

struct LiveDotHalo {
    double scale;    // of kLiveDotHaloSize, 0.4 .. 1
    double opacity;  // multiplies kLiveDotHaloOpacity, 1 .. 0
    bool operator==(const LiveDotHalo&) const = default;
};
// The halo `elapsedMs` after the pulse started. Negative or non-finite times give the resting
// halo (small, opaque, hidden behind the dot).
LiveDotHalo liveDotHalo(double elapsedMs);
// The halo at rest: what a dot draws before its pulse starts and while animations are off.
inline constexpr LiveDotHalo kLiveDotRestingHalo{0.4, 1.0};

// SignalMeter: `segments` bars, 40 dB lights them all. The level is clamped to [0, segments]
// before it is truncated, so a huge level cannot overflow; NaN lights nothing.
inline constexpr double kSignalMeterFullScaleDb = 40;
inline constexpr int kSignalMeterDefaultSegments = 20;
inline constexpr double kSignalMeterBarWidth = 5;
inline constexpr double kSignalMeterBarHeight = 14;
inline constexpr double kSignalMeterBarSpacing = 2;
inline constexpr double kSignalMeterBarRadius = 1.5;
inline constexpr int kSignalMeterAnimationMs = 150;

int signalMeterLit(float snrDb, int segments = kSignalMeterDefaultSegments);

// The colour of a lit bar: the first half teal, up to 80 % amber, the rest red.
enum class MeterZone { teal, amber, red };
MeterZone signalMeterZone(int index, int segments);

// Width of the whole row of `segments` bars (negative counts read as none).
double signalMeterWidth(int segments);

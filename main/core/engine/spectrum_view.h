// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <span>

// Which part of the captured band is on screen. The engine publishes `zoom`; these pure rules
// turn it into the visible span, its left edge and the slice of a full-width spectrum that the
// spectrum view draws and the waterfall receives. A spectrum of n bins covers
// centre - rate/2 .. centre + rate/2 from its first bin to its last, each bin rate/n wide.
namespace spectrum_view {

// The zoom steps of the zoom commands and the pinch gesture.
inline constexpr std::array<double, 5> kZoomLevels{1.0, 2.0, 4.0, 8.0, 16.0};

struct Capture {
    double sampleRate;       // S/s: the width of the captured band
    double centerFrequency;  // Hz: the tuner centre
    double frequency;        // Hz: the listened frequency the view is centred on
    double zoom;             // > 0
};

// rate / zoom, in Hz.
double viewSpan(const Capture& capture);

// The left edge of the visible span, in Hz: centred on the listened frequency but never leaving
// the captured band.
double viewStart(const Capture& capture);

bool canZoomIn(double zoom);
bool canZoomOut(double zoom);

// The next zoom step above (below) `zoom`, or `zoom` itself when there is none.
double zoomedIn(double zoom);
double zoomedOut(double zoom);

// The bins of `spectrum` inside the visible span: a view into the same array, never a copy.
// Arrays of 16 bins or fewer, and zoom 1 or less, come back whole.
std::span<const float> viewSlice(const Capture& capture, std::span<const float> spectrum);

}  // namespace spectrum_view

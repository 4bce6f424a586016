// SPDX-License-Identifier: MIT
#pragma once

#include <span>
#include <vector>

#include <QString>

#include "core/radio/demod_mode.h"

// Geometry of the spectrum plot, the waterfall's overlay and the zoom gestures. x runs from 0 at
// the left edge to the width, y from 0 at the top; lengths in points, levels in dB.
namespace spectrum_rules {

// A level that is not a finite number counts as this.
inline constexpr float kSilentDb = -200.0f;

// The 72 dB window of levels shown, from the noise floor rounded down to 5 dB: lo = base - 12,
// hi = base + 60.
struct LevelWindow {
    float lo = -87.0f;
    float hi = -15.0f;
    bool operator==(const LevelWindow&) const = default;
};
// A noise floor that is not finite keeps `last`.
LevelWindow levelWindow(float noiseFloor, LevelWindow last = {});
// y of a level, clamped to the plot.
double levelY(float level, LevelWindow window, double height);

// Frequency grid: step = the first of b, 2b, 2.5b, 5b, 10b (b a power of ten) >= span / 7.
double gridStep(double span);
// Decimals of the megahertz labels: ceil(-log10(step / 1e6)) within 2..4.
int gridDecimals(double step);
struct GridLine {
    double x;
    QString label;  // megahertz without the unit
};
// The lines inside [start, start + span); none when the span or width is not a positive finite
// number.
std::vector<GridLine> frequencyGrid(double viewStart, double viewSpan, double width);
// Levels of the horizontal lines: multiples of 10 dB from ceil(lo / 10) x 10 while below hi.
std::vector<float> levelGrid(LevelWindow window);

// One level per device-pixel column (at least 2): the strongest of the column's bins, then
// smoothed 1-2-1 without lowering a column by more than 3 dB. Fewer than 2 bins give nothing.
// Non-finite bins count as kSilentDb.
std::vector<float> traceLevels(std::span<const float> bins, double width, double scale);

// The passband's edges in hertz: above the carrier in upper sideband, below it in lower, centred
// otherwise.
struct Band {
    double low;
    double high;
};
Band passband(double frequency, double bandwidth, DemodMode mode);
// Its drawn extent: left edge and width, never narrower than 3.
struct Extent {
    double x;
    double width;
};
Extent passbandExtent(Band band, double viewStart, double viewSpan, double width);
double xOf(double frequency, double viewStart, double viewSpan, double width);

// The hover readout: the label's left edge and its text ("Airband · 118.1000 MHz").
double hoverLabelX(double hoverX, double width);
double hoverFrequency(double hoverX, double viewStart, double viewSpan, double width);
QString hoverText(double frequency);

// The zoom control's factor: "1×", "4×".
QString zoomFactorText(double zoom);

// Ctrl+scroll: trackpad pixels add up until past 30; a wheel zooms one step per notch (120
// eighths of a degree). Returns +1 to zoom in, -1 to zoom out, 0 for nothing yet.
class ZoomAccumulator {
public:
    int addPixels(double dy);
    int addAngle(double eighthsOfDegree);

private:
    double m_pixels = 0;
    double m_angle = 0;
};

// The zoom level nearest (in octaves) to start x magnification; ties keep the earlier level.
double pinchZoom(double start, double magnification, std::span<const double> levels);

}  // namespace spectrum_rules

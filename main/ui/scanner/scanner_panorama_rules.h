// SPDX-License-Identifier: MIT
#pragma once

// Geometry of one band strip of the scanner's band map: the level columns, the level-to-height
// scale, the hop shading and the texts of the title line. Pure functions; points are
// device-independent pixels, x from the strip's left edge, y down from its top edge.

#include <optional>
#include <span>
#include <vector>

#include <QPointF>
#include <QPolygonF>
#include <QString>

#include "core/common/closed_range.h"
#include "core/scanner/scan_records.h"

namespace panorama {

inline constexpr double kStripHeight = 56;
inline constexpr float kLowestDB = -200.0f;   // floor of a column's level
inline constexpr float kBelowFloorDB = 6.0f;  // the strip's bottom edge, under the noise floor
inline constexpr float kWindowDB = 46.0f;     // bottom to top of the strip
inline constexpr double kHopShare = 0.39;     // each side of the hop centre, of the capture rate
inline constexpr double kFreshSeconds = 3.0;  // a dot glows while seen this recently
inline constexpr double kDotDiameter = 7;
inline constexpr double kDotTop = 6;  // dot centre below the strip's top edge

// One level per whole point of width (at least one column): the strongest of the 5 kHz cells
// under the column, never below -200 dB; a NaN or infinite level counts as -200 dB. Empty when
// there are fewer than two cells, since then nothing is drawn.
std::vector<float> columnLevels(std::span<const float> levels, double width);

// y of a level in a strip `height` high: the bottom stands for noiseFloor - 6 dB, the top for
// noiseFloor + 40 dB, clamped to the strip. Single precision, as the curve is drawn.
float levelToY(float level, float noiseFloor, float height);

// The line through the columns: one vertex at each whole x from 0 to columns - 1.
QPolygonF curveLine(std::span<const float> columns, float noiseFloor, float height);
// The filled area: from (0, height) along the line to (width, height), closed.
QPolygonF curveArea(std::span<const float> columns, float noiseFloor, float height, double width);

// The filled area of curveArea() rasterised unsmoothed into a strip `deviceWidth` x
// `deviceHeight` device pixels at `dpr`: for each device column, the first row whose centre lies
// below the area's top edge (deviceHeight when the column stays empty). The edge is sampled at
// the column's centre, as a polygon fill without antialiasing samples it.
std::vector<int> areaFirstRows(std::span<const float> columns, float noiseFloor, float height,
                               double width, double dpr, int deviceWidth, int deviceHeight);

double frequencyToX(double hz, ClosedRange range, double width);

// The shaded span of the hop the scanner is tuned to, clipped to the strip: [x0, x1] with
// 0 <= x0 < x1 <= width; none when the span lies wholly outside the strip.
struct Shade {
    double x0 = 0;
    double x1 = 0;
};
std::optional<Shade> hopShade(double hopHz, double sampleRate, ClosedRange range, double width);

// "87.5 MHz – 108.0 MHz"
QString rangeText(ClosedRange range);
// "3 active"
QString countText(int count);
// "145.5000 MHz · Voice FM"
QString dotTooltip(const ActiveSignal& signal);
// Seen less than three seconds before `now`.
bool isFresh(Timestamp lastSeen, Timestamp now);

}  // namespace panorama

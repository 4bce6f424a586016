// SPDX-License-Identifier: MIT
#pragma once

// Geometry and texts of the activity charts: the week heat map with its legend, the last-24-hours
// timeline and the hour-of-day profile. Pure functions of the chart's size, its data and the
// clock, so the painters stay thin and everything here runs without a display. Lengths are points.

#include <optional>
#include <vector>

#include <QPointF>
#include <QRectF>
#include <QString>
#include <QTimeZone>

#include "core/scanner/activity_records.h"
#include "core/scanner/scan_time.h"

using WeekProfile = std::vector<std::optional<double>>;

// A share of time (1 = all of the time) as text: "13%", "9.4%" or "under 1%". A value that is not
// finite or too large for a whole percent reads "–".
QString percent(double share);

// The largest present value of a profile, at least 1e-9 so that it can always divide.
double profilePeak(const WeekProfile& profile);

// ---- Week heat map: 7 rows (Monday on top) of 24 hour cells ----
struct HeatmapGeometry {
    static constexpr double kLeftGutter = 34;
    static constexpr double kTopGutter = 18;
    static constexpr double kCellGap = 3;
    static constexpr double kCellRadius = 3;
    // The read-out's centre is kept at least this far from the sides, and further for a read-out
    // wider than twice this, so that it stays whole.
    static constexpr double kReadoutMargin = 90;
    static constexpr double kReadoutOffset = 12;  // read-out centre above (below) the hovered row

    double width = 0;
    double height = 0;

    double cellWidth() const { return (width - kLeftGutter) / 24; }
    double cellHeight() const { return (height - kTopGutter) / 7; }
    // Room for at least a sliver of every cell.
    bool hasCells() const { return width > kLeftGutter && height > kTopGutter; }
    QRectF cell(int index) const;
    // The cell under a point, or none over the gutters, outside the grid or with no room.
    std::optional<int> hoverIndex(QPointF point) const;
    QPointF hourLabelCentre(int hour) const;
    QPointF dayLabelCentre(int day) const;
    // Centre of the hover read-out of a cell, for a read-out `readoutWidth` wide: clear of the
    // sides by half its width (and kReadoutMargin at least), centred on a map narrower than it.
    QPointF readoutCentre(int index, double readoutWidth = 0) const;
};

// How the heat map's read-out words a value.
enum class HeatUnit { share, seconds };

// "Tue 14:00–15:00 · on air 12% of the time"; " · not scanned yet" for an absent value, " · quiet"
// for zero. In seconds: " · on air " and the clock reading of the seconds.
QString heatReadout(const WeekProfile& profile, int index, HeatUnit unit = HeatUnit::share);

// Opacity of the colour over the base fill of a cell with a value above zero.
double heatOpacity(double value, double peak);

// Opacity of legend swatch k (1...5) of the ramp; swatch 0 is the map's base fill.
double legendOpacity(int k);

// ---- Day timeline: the last 24 hours, now at the right edge ----
struct TimelineTick {
    double x = 0;       // of the tick mark
    double labelX = 0;  // centre of its label, kept 16 pt from the ends
    int hour = 0;       // 0, 6, 12 or 18
};

struct TimelineGeometry {
    static constexpr double kLabelBand = 14;  // below the strip
    static constexpr double kMinBar = 1.5;
    static constexpr double kLabelInset = 16;
    static constexpr double kDay = 86400;

    double width = 0;
    double height = 0;

    double stripHeight() const { return height - kLabelBand; }
    // x0 and x1 of one transmission's bar: at least 1.5 wide, clipped at the left edge.
    std::pair<double, double> bar(const Transmission& t, Timestamp now) const;
    // The labelled ticks of the last 24 clock hours in the zone, newest first.
    std::vector<TimelineTick> ticks(Timestamp now, const QTimeZone& zone) const;
};

// How much of each device pixel column the bars cover (0 to 1), for a strip `width` points wide
// drawn at `dpr`. Cost follows the number of transmissions plus the number of columns: nothing
// is drawn per transmission.
std::vector<float> timelineCoverage(const std::vector<Transmission>& transmissions, Timestamp now,
                                    double width, double dpr);

// ---- Hour profile: 24 bars of a typical day ----
struct ProfileBar {
    enum class Kind { absent, zero, value };
    QRectF rect;
    Kind kind = Kind::absent;
    double opacity = 0;  // of the primary colour (absent, zero) or of the bar colour (value)
};

std::vector<ProfileBar> hourProfileBars(const WeekProfile& values, double width, double height);

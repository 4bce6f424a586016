// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "core/radio/demod_mode.h"
#include "core/station/station_live.h"

// The activity tile of the overview: symbol and title by what the station is doing.
struct ActivityTile {
    QString symbol;
    QString title;
};
ActivityTile activityTile(const StationLive& live);

// The tune box: the text as typed ("," read as "."), a frequency in MHz below 3000 and in Hz
// from 3000 up. Only whole-text finite numbers within what a station's receiver tunes
// (kTunableRange) are taken: a station refuses anything else, so Listen would do nothing.
std::optional<double> tuneBoxFrequency(const QString& text);
// Why Listen is off for this text, said on the button and the field; empty when it is on. The
// typed text itself is never repeated (it would be read as markup in a tooltip).
QString tuneBoxProblem(const QString& text);
// What the listening panel's typed entry takes: any sane frequency, so that nothing absurd
// reaches the stream request's integer frequency.
inline constexpr double kLowestTunableHz = 1;
inline constexpr double kHighestTunableHz = 100e9;

// One row of "On air now" (and of the activity log's calls).
struct StationRowModel {
    double freq = 0;
    QString title;
    QString detail;
    QString trailing;
    bool live = false;
    QString mode;  // the station's mode text, for listening
    bool divider = true;
};
inline constexpr int kMaxOnAirRows = 12;
// Live entries first, then the most recently heard; the first twelve, each followed by a divider
// except the last shown frequency.
std::vector<StationRowModel> onAirRows(const std::vector<StationLive::OnAir>& onAir,
                                       const QDateTime& now);
// "NFM · 12 dB · digital". The SNR is cut toward zero; one that is not a finite number in the
// integer range is left out.
QString onAirDetail(const StationLive::OnAir& entry);

// The mode a band strip listens in, by the panorama's band id.
DemodMode stripMode(const QString& band);

// The frequency a click at `fraction` (0 ... 1 of the strip's width) picks: the strongest cell
// within the search radius around the clicked one.
double stripPick(const StationLive::Panorama& p, double fraction);
int stripSearchRadius(int cells);
// Height of a cell's top on a strip `h` tall: floor − 6 dB at the bottom, floor + 40 dB at the
// top. A level or floor that is not finite lies at the bottom.
double stripLevelY(double level, double floor, double h);
// The heading's range text, or the frequency under the pointer while hovering.
QString stripRangeText(const StationLive::Panorama& p, std::optional<double> hover);

// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QString>

#include "core/radio/demod_mode.h"

// The big frequency read-out: the MHz digits without leading zeros, then the kHz and Hz groups
// of three. Each digit carries its place (the power of ten in hertz it stands for).
struct FrequencyDigit {
    QChar digit;
    int place = 0;
    friend bool operator==(const FrequencyDigit&, const FrequencyDigit&) = default;
};
struct FrequencyGroups {
    std::vector<FrequencyDigit> mhz;
    std::vector<FrequencyDigit> khz;
    std::vector<FrequencyDigit> hz;
};
// The hertz are rounded half away from zero; a frequency that is negative, not finite or beyond
// the tunable range reads as 0.
FrequencyGroups frequencyGroups(double hz);
// The frequency one scroll step over the digit of `place` asks for.
double steppedFrequency(double hz, int place, bool up);
// "%.4f" of the MHz value, the text a click puts into the entry field.
QString frequencyEntryText(double hz);
// A typed frequency: white space trimmed, lower case, "," as "."; an optional unit (ghz, mhz, khz,
// g, m, k; none means MHz). Only a whole finite number giving 1 Hz ... 100 GHz is taken.
std::optional<double> typedFrequency(const QString& text);

// The scope's frequency axis, for a scope `width` wide.
struct ScopeSpan {
    double left = 0;   // Hz at x = 0
    double rate = 0;   // Hz across the width
    double width = 0;  // points
    double xOf(double hz) const;
    double hzAt(double x) const;  // unsnapped
};
// centre: the station's capture centre when known (> 0), else the requested frequency.
ScopeSpan scopeSpan(double captureCentre, double rate, double frequency, double width);
// The mode's tuning step, and a frequency snapped to it (halves away from zero).
double modeStep(DemodMode mode);
double snapToStep(double hz, DemodMode mode);
// The three axis labels: left edge, centre, right edge, as "%.3f MHz".
struct ScopeAxis {
    QString left;
    QString centre;
    QString right;
};
ScopeAxis scopeAxis(const ScopeSpan& span);
// The listened band: [f − bw, f] in lower sideband, [f, f + bw] in upper, centred otherwise.
struct Passband {
    double low = 0;
    double high = 0;
};
Passband passband(double frequency, double bandwidth, DemodMode mode);
// The shaded band in scope coordinates: at least 2 wide.
struct PassbandRect {
    double x = 0;
    double width = 0;
};
PassbandRect passbandRect(const ScopeSpan& span, const Passband& band);
// The 70 dB window of the spectrum around the median level.
struct LevelWindow {
    double bottom = 0;
    double top = 0;
};
LevelWindow levelWindow(double floor);
// The readout's left edge for the pointer at `hover`.
double readoutX(double hover, double width);
inline constexpr double kReadoutReserve = 110;

// SPDX-License-Identifier: MIT
#pragma once

// The settings sheet's rules for the clock correction: how a typed correction is read, how the
// field shows the value, and the explanation under it. Pure functions.

#include <optional>

#include <QDateTime>
#include <QString>

#include "core/radio/radio_settings.h"

namespace SettingsRules {

inline constexpr double kMaxPpm = 200;
inline constexpr double kPpmStep = 0.05;

// A typed correction: every "," is read as a decimal point, then the whole text must be one
// finite number (an optional sign and exponent; no blanks, no "inf"), clamped to -200..200.
// None when the text does not read, in which case nothing changes.
std::optional<double> parseCorrection(const QString& text);

// The field's text for a value: two decimals, "." whatever the locale.
QString correctionText(double ppm);

// The explanation under the correction, with the last automatic measurement when there is one.
// The date is shown in the user's locale.
QString calibrationText(const std::optional<Calibration>& last);

}  // namespace SettingsRules

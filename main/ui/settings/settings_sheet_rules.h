// SPDX-License-Identifier: MIT
#pragma once

// The settings sheet's own text and number rules (the correction's parsing lives with the other
// settings rules in core/diagnostics). Pure functions.

#include <QString>

namespace SettingsSheetRules {

// One press of the correction stepper: a step of 0.05 ppm up (direction > 0) or down, held
// within -200..200. A value that is not a number starts again from 0.
double steppedCorrection(double ppm, int direction);

// The spectrum smoothing slider works in thousandths over 0..0.95.
inline constexpr int kSmoothingTicks = 950;
int smoothingTick(double factor);
double smoothingFactor(int tick);

// The note under the crash reports: what happens after a crash, in a build that can send
// reports (`canSend`: it has a crash server) or one that never sends anything.
QString crashNote(bool canSend);

// "Sondrelix <version> · driver <driver version>".
QString footerText(const QString& appVersion, const QString& driverVersion);

}  // namespace SettingsSheetRules

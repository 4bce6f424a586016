// SPDX-License-Identifier: MIT
#include "ui/settings/settings_sheet_rules.h"

#include <algorithm>
#include <cmath>

#include "core/diagnostics/settings_rules.h"

namespace SettingsSheetRules {

// Plain functions that bring numbers into range and put together the sheet's wording; nothing is
// kept between calls. The two smoothing functions are a pair, one taking a factor to a slider tick
// and the other a tick back to a factor, and both clamp, so neither side can leave the slider's
// range.
double steppedCorrection(double ppm, int direction) {
    using SettingsRules::kMaxPpm;
    using SettingsRules::kPpmStep;
    const double from = std::isfinite(ppm) ? ppm : 0.0;
    // A direction of 0 adds nothing, but the result is still clamped.
    const double step = direction > 0 ? kPpmStep : direction < 0 ? -kPpmStep : 0.0;
    return std::clamp(from + step, -kMaxPpm, kMaxPpm);
}

int smoothingTick(double factor) {
    if (!std::isfinite(factor)) {
        return 0;
    }
    // Rounding comes before the cast, which would cut the fraction off: 0.5996 gives 599.6 and so
    // tick 600, not 599. Clamping while still a double keeps a huge factor from overflowing the
    // int.
    const double ticks = std::round(factor * 1000.0);
    return static_cast<int>(std::clamp(ticks, 0.0, static_cast<double>(kSmoothingTicks)));
}

double smoothingFactor(int tick) {
    // Tick 475 gives 0.475; a tick of 1200 is held at 950 and gives 0.95.
    return std::clamp(tick, 0, kSmoothingTicks) / 1000.0;
}

QString crashNote(bool canSend) {
    const QString never =
        QStringLiteral(" Reports never include recordings, frequencies, location or your name.");
    if (canSend) {
        return QStringLiteral("If Sondrelix quits unexpectedly it asks before sending anything.")
               + never;
    }
    return QStringLiteral(
               "This copy of Sondrelix has no crash-report server, so it never sends anything. If "
               "it quits unexpectedly, it saves a report on this computer and offers to show you "
               "where.")
           + never;
}

QString footerText(const QString& appVersion, const QString& driverVersion) {
    return QStringLiteral("Sondrelix ") + appVersion + QStringLiteral(" · driver ") + driverVersion;
}

}  // namespace SettingsSheetRules

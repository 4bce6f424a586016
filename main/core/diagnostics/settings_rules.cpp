// SPDX-License-Identifier: MIT
#include "core/diagnostics/settings_rules.h"

#include <algorithm>

#include <QLocale>

#include "core/common/formatters.h"
#include "core/common/number_text.h"

namespace SettingsRules {

// Accepts a decimal comma as well as a point, so "1,5" reads as 1.5. Text that isn't a number
// gives none instead of 0, so the caller can tell a typo from a real zero; a number out of range
// is pulled to the nearest limit.
std::optional<double> parseCorrection(const QString& text) {
    QString t = text;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    const std::optional<double> value = parseNumber(t);
    if (!value) {
        return std::nullopt;
    }
    return std::clamp(*value, -kMaxPpm, kMaxPpm);
}

QString correctionText(double ppm) {
    return formatFixed(ppm, 2);
}

QString calibrationText(const std::optional<Calibration>& last) {
    const QString intro = QStringLiteral(
        "Every receiver's clock runs slightly fast or slow. Sondrelix measures yours "
        "automatically: listen to any stereo FM station for about 15 seconds.");
    if (!last) {
        return intro + QStringLiteral(" It hasn't measured yet.");
    }
    QString ppm = formatFixed(last->ppm, 2);
    // The sign is judged from the rounded text, not from the number: 12.3 prints as "12.30" and
    // becomes "+12.30".
    if (!ppm.startsWith(QLatin1Char('-'))) {
        ppm.prepend(QLatin1Char('+'));  // printf's "%+.2f"
    }
    const QLocale locale;
    // Converted once and used for both date and time, so the two agree for a measurement close to
    // midnight.
    const QDateTime local = last->date.toLocalTime();
    const QString when = locale.toString(local.date(), QStringLiteral("MMM d, yyyy"))
                         + QStringLiteral(", ") + formatShortTime(local.time(), locale);
    return intro + QStringLiteral(" Last measured ") + ppm + QStringLiteral(" ppm on ")
           + formatMHz(last->frequency, 3) + QStringLiteral(", ") + when + QLatin1Char('.');
}

}  // namespace SettingsRules

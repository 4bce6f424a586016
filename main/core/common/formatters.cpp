// SPDX-License-Identifier: MIT
#include "core/common/formatters.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <QLocale>
#include <QRegularExpression>

#include "core/common/number_text.h"

namespace {

QString twoDigits(int64_t value) {
    return QString::number(value).rightJustified(2, QLatin1Char('0'));
}

// The decimals a channel text shows: `decimals`, or more (up to five, 10 Hz) when the frequency
// lies on a 10 Hz grid and the last of them is not zero.
int mhzDecimals(double hz, int decimals) {
    constexpr int kChannelDecimals = 3;
    constexpr int kFinest = 5;
    // Far beyond any tunable frequency the tens no longer fit the integer below.
    if (decimals < kChannelDecimals || decimals >= kFinest || !std::isfinite(hz)
        || std::fabs(hz) > 1e15) {
        return decimals;
    }
    const double tens = std::round(hz / 10.0);
    // Sums of channel steps carry a little binary noise; a millihertz is far below any raster.
    if (std::fabs(hz - tens * 10.0) > 1e-3) {
        return decimals;
    }
    auto rest = static_cast<int64_t>(tens);
    int needed = kFinest;
    while (needed > decimals && rest % 10 == 0) {
        rest /= 10;
        --needed;
    }
    return needed;
}

}  // namespace

QString formatMHz(double hz, int decimals) {
    return formatMHzNumber(hz, decimals) + QStringLiteral(" MHz");
}

QString formatMHzNumber(double hz, int decimals) {
    return formatFixed(hz / 1'000'000.0, mhzDecimals(hz, std::clamp(decimals, 0, 9)));
}

QString formatCount(long long n, const QString& one, const QString& many) {
    return QString::number(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

QString formatBW(double hz) {
    if (hz >= 1'000'000.0) {
        return formatGeneral(hz / 1'000'000.0, 2) + QStringLiteral(" MHz");
    }
    if (hz >= 1'000.0) {
        return formatFixed(hz / 1'000.0, 1) + QStringLiteral(" kHz");
    }
    return formatFixed(hz, 0) + QStringLiteral(" Hz");
}

QString formatDuration(double seconds) {
    // 2^62 keeps the rounding and the sign handling below well inside int64_t.
    constexpr double kLimit = 4.6e18;
    if (!std::isfinite(seconds) || std::fabs(seconds) >= kLimit) {
        return QStringLiteral("--:--");
    }
    const int64_t total = static_cast<int64_t>(std::round(seconds));
    // Integer division and remainder truncate towards zero, as printf-era C code did: -61 s
    // reads "-1:-1". Only a negative duration can get there, and it is shown rather than hidden.
    if (total < 3'600) {
        const int64_t minutes = total / 60;
        const int64_t rest = total % 60;
        return QString::number(minutes) + QLatin1Char(':') + twoDigits(rest);
    }
    const int64_t hours = total / 3'600;
    const int64_t minutes = (total % 3'600) / 60;
    const int64_t rest = total % 60;
    return QString::number(hours) + QLatin1Char(':') + twoDigits(minutes) + QLatin1Char(':')
           + twoDigits(rest);
}

namespace {

// "HH:mm:ss" → "HH:mm": the seconds and the separator before them.
QString withoutSeconds(QString format) {
    static const QRegularExpression seconds(QStringLiteral("[:.]s{1,2}"));
    return format.remove(seconds);
}

}  // namespace

QString formatShortTime(const QTime& time, const QLocale& locale) {
    return locale.toString(time, withoutSeconds(locale.timeFormat(QLocale::ShortFormat)));
}

QString formatShortDateTime(const QDateTime& when, const QLocale& locale) {
    return locale.toString(when, withoutSeconds(locale.dateTimeFormat(QLocale::ShortFormat)));
}

QString relativeTime(const QDateTime& date, const QDateTime& now) {
    const double interval = static_cast<double>(date.msecsTo(now)) / 1000.0;
    const int64_t n = static_cast<int64_t>(std::trunc(interval));
    if (n < 5) {
        return QStringLiteral("just now");
    }
    if (n <= 59) {
        return QString::number(n) + QStringLiteral(" s ago");
    }
    if (n <= 3'599) {
        return QString::number(n / 60) + QStringLiteral(" min ago");
    }
    if (n <= 86'399) {
        return QString::number(n / 3'600) + QStringLiteral(" h ago");
    }
    const QLocale locale;
    const QDateTime local = date.toLocalTime();
    return locale.toString(local.date(), QStringLiteral("MMM d, yyyy")) + QStringLiteral(", ")
           + formatShortTime(local.time(), locale);
}

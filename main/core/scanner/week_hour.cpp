// SPDX-License-Identifier: MIT
#include "core/scanner/week_hour.h"

#include <QDateTime>

namespace {

// Flooring to whole milliseconds also rounds times before the epoch towards the past, so a
// fraction never carries a time into the next hour or day. An invalid zone is read as UTC, for
// index and dayKey alike.
QDateTime localTime(Timestamp t, const QTimeZone& zone) {
    const qint64 ms = std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, zone.isValid() ? zone : QTimeZone::utc());
}

}  // namespace

const std::array<QString, 7>& WeekHour::dayNames() {
    static const std::array<QString, 7> names = {
        QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"), QStringLiteral("Thu"),
        QStringLiteral("Fri"), QStringLiteral("Sat"), QStringLiteral("Sun")};
    return names;
}

// Tuesday 13:00 arrives as weekday 3 and hour 13: (3 + 5) % 7 = 1, and 1 * 24 + 13 = 37. The
// arguments are not range-checked.
int WeekHour::slot(std::optional<int> weekdaySundayFirst, std::optional<int> hour) {
    const int weekday = weekdaySundayFirst.value_or(2);
    const int h = hour.value_or(0);
    // Sunday = 1 ... Saturday = 7; +5 mod 7 turns Monday into day 0 and Sunday into day 6.
    return ((weekday + 5) % 7) * 24 + h;
}

int WeekHour::index(Timestamp t, const QTimeZone& zone) {
    const QDateTime local = localTime(t, zone);
    // A time without a valid local form counts as slot 0, so the result still works as an array
    // index.
    if (!local.isValid()) {
        return slot(std::nullopt, std::nullopt);
    }
    // QDate counts Monday = 1 ... Sunday = 7; the slot formula counts Sunday = 1.
    const int weekdaySundayFirst = local.date().dayOfWeek() % 7 + 1;
    return slot(weekdaySundayFirst, local.time().hour());
}

// The index must be in 0..167: 168 would give day 7, one past the last name.
QString WeekHour::label(int index) {
    const int day = index / 24;
    const int hour = index % 24;
    return dayNames()[static_cast<size_t>(day)] + QLatin1Char(' ')
           + QStringLiteral("%1:00").arg(hour, 2, 10, QLatin1Char('0'));
}

QString dayKey(Timestamp t, const QTimeZone& zone) {
    const QDateTime local = localTime(t, zone);
    // The zeros stay when the local time is invalid, giving "0000-00-00".
    int y = 0, m = 0, d = 0;
    if (local.isValid()) {
        local.date().getDate(&y, &m, &d);
    }
    return QStringLiteral("%1-%2-%3")
        .arg(y, 4, 10, QLatin1Char('0'))
        .arg(m, 2, 10, QLatin1Char('0'))
        .arg(d, 2, 10, QLatin1Char('0'));
}

// SPDX-License-Identifier: MIT
#pragma once

// Hours of the week: 168 slots in the local time of a time zone, Monday 00:00 = slot 0, Sunday
// 23:00 = slot 167. Every per-week-hour array of the scanner model has kCount entries.

#include <array>
#include <optional>

#include <QString>
#include <QTimeZone>

#include "core/scanner/scan_time.h"

struct WeekHour {
    static constexpr int kCount = 168;

    // "Mon" ... "Sun", Monday first.
    static const std::array<QString, 7>& dayNames();

    // Slot of a point in time in the given zone (the system zone when not given).
    static int index(Timestamp t, const QTimeZone& zone = QTimeZone::systemTimeZone());

    // Slot from calendar components: weekday counted Sunday = 1 ... Saturday = 7, hour 0..23. A
    // missing weekday counts as Monday, a missing hour as 0.
    static int slot(std::optional<int> weekdaySundayFirst, std::optional<int> hour);

    // "Tue 13:00" for slot 37; defined for 0..167.
    static QString label(int index);
};

// The calendar day of t in the zone as "yyyy-mm-dd" (zeros for a date the zone cannot give).
QString dayKey(Timestamp t, const QTimeZone& zone = QTimeZone::systemTimeZone());

// SPDX-License-Identifier: MIT
#include "core/scanner/week_hour.h"

#include <gtest/gtest.h>

#include "scanner_fixtures.h"

using scannertest::at;

namespace {

// Checks the numbering of the 168 hours of a week, from Monday 00:00 as slot 0 to Sunday 23:00 as
// slot 167, with its labels, local day keys and the ISO 8601 text of scan times. Instants are
// written in UTC and moved by a fixed zone offset before the slot is taken, so a row near midnight
// can change day and even wrap to the other end of the week.
struct Row {
    const char* name;
    const char* utc;
    int offsetSeconds;  // zone east of UTC
    int slot;
};

// 2026-03-02 is a Monday.
const Row kRows[] = {
    {"monday_midnight_is_slot_0", "2026-03-02T00:00:00Z", 0,     0  },
    {"sunday_23_30_is_last_slot", "2026-03-08T23:30:00Z", 0,     167},
    {"saturday_13_05",            "2026-03-07T13:05:00Z", 0,     133},
    {"local_time_not_utc_east",   "2026-03-01T23:30:00Z", 3600,  0  },
    {"local_time_not_utc_west",   "2026-03-02T00:30:00Z", -3600, 167},
    {"tuesday_13_local",          "2026-03-03T12:00:00Z", 3600,  37 },
    {"sunday_is_day_6_not_day_0", "2026-03-01T12:00:00Z", 0,     156},
};

}  // namespace

TEST(WeekHour, IndexInLocalTime) {
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(WeekHour::index(at(row.utc), QTimeZone(row.offsetSeconds)), row.slot);
    }
}

TEST(WeekHour, MissingComponentsFallOnMondayOfThatHour) {
    EXPECT_EQ(WeekHour::slot(std::nullopt, 5), 5);
    EXPECT_EQ(WeekHour::slot(std::nullopt, std::nullopt), 0);
    // Weekday 1 becomes day 6 of a week that starts on Monday: 6 * 24 + 23 = 167.
    EXPECT_EQ(WeekHour::slot(1, 23), 167);  // Sunday counted as 1
    EXPECT_EQ(WeekHour::slot(2, 0), 0);
}

TEST(WeekHour, Labels) {
    EXPECT_EQ(WeekHour::label(0), QStringLiteral("Mon 00:00"));
    EXPECT_EQ(WeekHour::label(37), QStringLiteral("Tue 13:00"));
    EXPECT_EQ(WeekHour::label(167), QStringLiteral("Sun 23:00"));
}

TEST(WeekHour, DayKeyFollowsTheZone) {
    EXPECT_EQ(dayKey(at("2026-03-01T23:30:00Z"), QTimeZone(3600)), QStringLiteral("2026-03-02"));
    EXPECT_EQ(dayKey(at("2026-03-01T23:30:00Z"), QTimeZone(0)), QStringLiteral("2026-03-01"));
}

TEST(ScanTime, Iso8601RoundTripDropsFractionsAndRejectsOtherForms) {
    // The 0.75 s is cut off; rounding it would give :10.
    const auto t = addSeconds(at("2026-03-01T14:05:09Z"), 0.75);
    EXPECT_EQ(toIso8601(t), "2026-03-01T14:05:09Z");
    EXPECT_EQ(toIso8601(distantPast()), "0001-01-01T00:00:00Z");
    // In turn: no zone letter, a blank for the T, a day February lacks, a fraction, hour 24, empty
    // text.
    for (const char* bad : {"2026-03-01T14:05:09", "2026-03-01 14:05:09Z", "2026-02-30T00:00:00Z",
                            "2026-03-01T14:05:09.5Z", "2026-03-01T24:00:00Z", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(fromIso8601(bad).has_value());
    }
}

// SPDX-License-Identifier: MIT
#include "ui/shell/now_playing_rules.h"

#include <gtest/gtest.h>

// Fixes the exact wording that the now_playing functions give for counts, sweeps, frequencies and
// idle statuses. Each call is checked on its own arguments, with no window or radio behind it.
TEST(NowPlayingText, PluralsAndSweepNumber) {
    EXPECT_EQ(now_playing::scanningTitle(1), QStringLiteral("Scanning 1 band"));
    EXPECT_EQ(now_playing::scanningTitle(0), QStringLiteral("Scanning 0 bands"));
    EXPECT_EQ(now_playing::scanningTitle(3), QStringLiteral("Scanning 3 bands"));
    // The sweep argument counts from zero and the text from one: 0 reads "sweep 1", and 4 below
    // reads "sweep 5".
    EXPECT_EQ(now_playing::scanningDetail(1, 0, 118'100'000),
              QStringLiteral("1 signal found · sweep 1 · now at 118.1 MHz"));
    EXPECT_EQ(now_playing::scanningDetail(2, 4, 156'800'000),
              QStringLiteral("2 signals found · sweep 5 · now at 156.8 MHz"));
    EXPECT_EQ(now_playing::aircraftDetail(1, 1), QStringLiteral("1 in range · 1 message"));
    EXPECT_EQ(now_playing::droppedText(1), QStringLiteral("1 sample dropped"));
    // These two statuses are held back, while a status such as "Replay finished" is shown.
    EXPECT_FALSE(now_playing::showsIdleStatus(QStringLiteral("Ready")));
    EXPECT_FALSE(now_playing::showsIdleStatus(QStringLiteral("No receiver")));
    EXPECT_TRUE(now_playing::showsIdleStatus(QStringLiteral("Replay finished")));
    // The flag picks the decimals: true gives one (104.9), false gives four (118.1000).
    EXPECT_EQ(now_playing::frequencyText(104'900'000, true), QStringLiteral("104.9 MHz"));
    EXPECT_EQ(now_playing::frequencyText(118'100'000, false), QStringLiteral("118.1000 MHz"));
}

// The short count never says more than was dropped (cut, not rounded) and stays within four
// characters up to the largest counter.
TEST(NowPlayingText, ShortDropCount) {
    // Rows sit on both sides of each change of form. Below ten units one decimal is kept, so 9999
    // is "9.9K"; from ten units on there is none, so 10'000 is "10K". The last row is the largest
    // 64-bit unsigned value.
    const struct {
        unsigned long long n;
        const char* shown;
    } rows[] = {
        {0,                             "0"   },
        {999,                           "999" },
        {1000,                          "1.0K"},
        {1999,                          "1.9K"},
        {9999,                          "9.9K"},
        {10'000,                        "10K" },
        {304'416,                       "304K"},
        {999'999,                       "999K"},
        {1'000'000,                     "1.0M"},
        {100'800'000,                   "100M"},
        {3'456'789'012,                 "3.4G"},
        {18'446'744'073'709'551'615ULL, "18E" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.n);
        EXPECT_EQ(now_playing::shortCount(row.n), QString::fromLatin1(row.shown));
    }
    // 304'416 is 304.416 thousands, cut to the same "304K" as in the table.
    EXPECT_EQ(now_playing::droppedShortText(304'416), QStringLiteral("304K dropped"));
}

// SPDX-License-Identifier: MIT
#include "core/common/formatters.h"

#include <clocale>
#include <limits>

#include <QCoreApplication>
#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Checks the text made for frequencies, bandwidths, counts, durations and times against exact
// strings, mostly from tables whose row name or text goes into the trace, so that a failure names
// its case. The number tables share one row type, but only the MHz tests read its `decimals`; the
// other tables hold 0 there. Times are measured against a fixed "now" passed in, so no result
// depends on the clock. The last test changes locale state of the whole process and sets it back
// after its checks.
struct NumberRow {
    const char* name;
    double value;
    int decimals;
    const char* text;
};

// With three or four decimals asked, the number is a minimum: a value on the 10 Hz grid gets a
// fifth digit when it needs one, so 446'006'250 at four gives 446.00625, while 156'650'000 keeps
// its zeros as 156.6500. With one decimal asked nothing is added: 98'250'000 is on the grid too
// and still gives 98.2. The 1e-7 in "sum_of_steps" stands for the error left by adding steps in
// floating point; the grid test has to tolerate it.
const NumberRow kMHzRows[] = {
    {"default_three_decimals", 98'500'000.0,                       3, "98.500 MHz"    },
    {"one_decimal",            98'500'000.0,                       1, "98.5 MHz"      },
    {"four_decimals",          1'090'000'000.0,                    4, "1090.0000 MHz" },
    {"no_decimals",            100'000'000.0,                      0, "100 MHz"       },
 // A channel on a 6.25 kHz raster shows every digit, whatever the text asked for.
    {"pmr_channel_1",          446'006'250.0,                      4, "446.00625 MHz" },
    {"pmr_channel_16",         446'193'750.0,                      4, "446.19375 MHz" },
    {"pmr_channel_5",          446'056'250.0,                      4, "446.05625 MHz" },
    {"pmr_tie_at_four",        446'031'250.0,                      4, "446.03125 MHz" },
    {"marine_half_step",       156'812'500.0,                      3, "156.8125 MHz"  },
    {"pmr_at_three",           446'006'250.0,                      3, "446.00625 MHz" },
    {"marine_keeps_its_zeros", 156'650'000.0,                      4, "156.6500 MHz"  },
    {"below_a_megahertz",      150'000.0,                          4, "0.1500 MHz"    },
    {"sum_of_steps",           446'000'000.0 + 3 * 6'250.0 + 1e-7, 4, "446.01875 MHz" },
    {"ten_hertz_grid",         145'500'010.0,                      4, "145.50001 MHz" },
 // Off the 10 Hz grid the asked decimals hold, rounded.
    {"off_the_grid",           446'006'253.0,                      4, "446.0063 MHz"  },
    {"air_8_33_channel",       118'008'333.333,                    4, "118.0083 MHz"  },
    {"five_asked",             446'006'253.0,                      5, "446.00625 MHz" },
    {"six_asked",              150'000.0,                          6, "0.150000 MHz"  },
 // Band-level texts keep their one decimal; printf rounds the binary value: an exact tie goes
  // to the even digit, and a value stored just below a half goes down.
    {"hop_keeps_one_decimal",  118'593'750.0,                      1, "118.6 MHz"     },
    {"tie_to_even",            98'250'000.0,                       1, "98.2 MHz"      },
    {"stored_below_the_half",  104'850'000.0,                      1, "104.8 MHz"     },
    {"negative",               -446'006'250.0,                     4, "-446.00625 MHz"},
};

// The unit follows from the unrounded value, so 999.6 stays in hertz and prints as 1000 Hz, and
// 999'999 prints as 1000.0 kHz. Kilohertz always show one decimal here; megahertz show two
// significant digits without trailing zeros, hence "1 MHz" and "2.4 MHz", and the exponent form
// once the whole part needs three digits.
const NumberRow kBWRows[] = {
    {"hertz",                       500.0,         0, "500 Hz"     },
    {"rule_chosen_before_rounding", 999.6,         0, "1000 Hz"    },
    {"kilohertz_threshold",         1'000.0,       0, "1.0 kHz"    },
    {"nfm_channel",                 12'500.0,      0, "12.5 kHz"   },
    {"wfm_channel",                 180'000.0,     0, "180.0 kHz"  },
    {"just_under_a_megahertz",      999'999.0,     0, "1000.0 kHz" },
    {"megahertz_threshold",         1'000'000.0,   0, "1 MHz"      },
    {"view_width",                  2'400'000.0,   0, "2.4 MHz"    },
    {"twelve_megahertz",            12'000'000.0,  0, "12 MHz"     },
    {"exponent_form",               150'000'000.0, 0, "1.5e+02 MHz"},
    {"tie_goes_to_even",            1'250'000.0,   0, "1.2 MHz"    },
};

// The value is rounded to whole seconds before it is split: 3'599.5 becomes 3'600 and so 1:00:00,
// where splitting first could leave 60 in the seconds. Hours run past a day: 90'061 is 25 * 3'600
// + 61. What is not finite or is too large for a whole number of seconds gives the placeholder.
const NumberRow kDurationRows[] = {
    {"zero",              0.0,                                      0, "0:00"    },
    {"half_rounds_up",    59.5,                                     0, "1:00"    },
    {"below_an_hour",     3'599.4,                                  0, "59:59"   },
    {"rounds_into_hours", 3'599.5,                                  0, "1:00:00" },
    {"almost_a_day",      86'399.0,                                 0, "23:59:59"},
    {"hours_do_not_wrap", 90'061.0,                                 0, "25:01:01"},
    {"not_a_number",      std::numeric_limits<double>::quiet_NaN(), 0, "--:--"   },
    {"infinite",          std::numeric_limits<double>::infinity(),  0, "--:--"   },
    {"too_large",         1e30,                                     0, "--:--"   },
};

}  // namespace

TEST(Formatters, MHz) {
    for (const NumberRow& row : kMHzRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatMHz(row.value, row.decimals).toStdString(), row.text);
    }
    // Left out, the number of decimals is three.
    EXPECT_EQ(formatMHz(104'900'000.0).toStdString(), "104.900 MHz");
    EXPECT_EQ(formatMHz(std::numeric_limits<double>::quiet_NaN(), 4).toStdString(), "nan MHz");
}

// The digits alone are the same digits.
TEST(Formatters, MHzNumber) {
    for (const NumberRow& row : kMHzRows) {
        SCOPED_TRACE(row.name);
        // Adding the unit here lets both functions run on one table, so a new row covers the two
        // of them and they cannot drift apart.
        EXPECT_EQ(formatMHzNumber(row.value, row.decimals).toStdString() + " MHz", row.text);
    }
}

// The singular for exactly one; zero and negative counts take the plural, as does a noun given
// its own plural.
TEST(Formatters, Count) {
    // 21 is there because the whole count decides, not its last digit.
    const struct {
        long long n;
        const char* one;
        const char* many;
        const char* text;
    } rows[] = {
        {0,  "call",     "calls",    "0 calls"   },
        {1,  "call",     "calls",    "1 call"    },
        {2,  "call",     "calls",    "2 calls"   },
        {11, "call",     "calls",    "11 calls"  },
        {21, "call",     "calls",    "21 calls"  },
        {-1, "call",     "calls",    "-1 calls"  },
        {1,  "aircraft", "aircraft", "1 aircraft"},
        {3,  "thing",    "things",   "3 things"  },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(formatCount(row.n, QString::fromUtf8(row.one), QString::fromUtf8(row.many))
                      .toStdString(),
                  row.text);
    }
    // A count beyond 32 bits must come through whole, and without group separators.
    EXPECT_EQ(
        formatCount(9'000'000'000LL, QStringLiteral("call"), QStringLiteral("calls")).toStdString(),
        "9000000000 calls");
}

TEST(Formatters, Bandwidth) {
    for (const NumberRow& row : kBWRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatBW(row.value).toStdString(), row.text);
    }
    // NaN fails every comparison and lands in the hertz rule.
    EXPECT_EQ(formatBW(std::numeric_limits<double>::quiet_NaN()).toStdString(), "nan Hz");
}

TEST(Formatters, Duration) {
    for (const NumberRow& row : kDurationRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatDuration(row.value).toStdString(), row.text);
    }
}

TEST(Formatters, RelativeTime) {
    const QDateTime now = QDateTime::fromSecsSinceEpoch(1'800'000'000);
    struct Row {
        const char* name;
        // Signed: a negative value puts the time after `now`.
        qint64 agoMs;
        const char* text;
    };
    // Each unit is cut, not rounded: 59'900 ms is still 59 s, and 86'399'000 ms is 23 h. The rows
    // sit on both sides of each change of unit.
    const Row rows[] = {
        {"under_five_seconds", 4'900,      "just now"  },
        {"five_seconds",       5'000,      "5 s ago"   },
        {"truncated_seconds",  59'900,     "59 s ago"  },
        {"one_minute",         60'000,     "1 min ago" },
        {"last_minute",        3'599'000,  "59 min ago"},
        {"one_hour",           3'600'000,  "1 h ago"   },
        {"last_hour",          86'399'000, "23 h ago"  },
        {"future",             -10'000,    "just now"  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(relativeTime(now.addMSecs(-row.agoMs), now).toStdString(), row.text);
    }
    // From exactly one day on, the text is a date. Its layout depends on the locale and its day on
    // the time zone, so only the missing "ago" and the local year are checked.
    const QString longForm = relativeTime(now.addSecs(-86'400), now);
    EXPECT_FALSE(longForm.endsWith(QStringLiteral("ago")));
    EXPECT_TRUE(
        longForm.contains(QString::number(now.addSecs(-86'400).toLocalTime().date().year())));
}

// A time the user reads is hours and minutes in every locale; the C locale's short form has
// seconds ("19:16:59"), which used to show on every list under a session without LANG.
TEST(Formatters, ShortTimeHasNoSeconds) {
    // 59 occurs in the seconds alone, not in the hour, the minute or the date below, so finding it
    // in a text proves that seconds were shown.
    const QTime time(19, 16, 59);
    const QDateTime when(QDate(2026, 12, 12), time);
    struct Row {
        const char* name;
        QLocale locale;
        const char* time;
    };
    const Row rows[] = {
        {"c",                       QLocale::c(),            "19:16"  },
        { "us", QLocale(QLocale::English,  QLocale::UnitedStates), "7:16 PM"},
        { "uk", QLocale(QLocale::English, QLocale::UnitedKingdom),   "19:16"},
        { "de",  QLocale(QLocale::German,       QLocale::Germany),   "19:16"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(formatShortTime(time, row.locale).toStdString(), row.time);
        const QString both = formatShortDateTime(when, row.locale);
        EXPECT_TRUE(both.endsWith(QString::fromUtf8(row.time))) << both.toStdString();
        EXPECT_FALSE(both.contains(QStringLiteral("59"))) << both.toStdString();
    }
    // Three days is past the one-day limit, so this takes the date form; a shorter gap would give
    // an "ago" text and the check would prove nothing.
    const QDateTime now = when.addDays(3);
    EXPECT_FALSE(relativeTime(when, now).contains(QStringLiteral(":59")));
}

TEST(Formatters, IgnoreTheNumericLocale) {
    // A QCoreApplication switches the C library to the user's locale; "," must not appear.
    int argc = 1;
    // QCoreApplication keeps referring to `argc` and `argv`, so they are declared before it and
    // outlive it.
    char name[] = "formatters_test";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    // This has to follow the application's constructor, which would otherwise replace the German
    // locale with the user's. A null result means the locale is missing; the test then skips,
    // since without a decimal comma it could not fail.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 locale is not installed (scripts/install-deps.sh makes it)";
    }
    // Qt's default locale is separate from the C library's. With both set to German, a formatter
    // that followed either would print "100,6".
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(formatMHz(100'600'000.0, 1).toStdString(), "100.6 MHz");
    EXPECT_EQ(formatBW(12'500.0).toStdString(), "12.5 kHz");
    EXPECT_EQ(formatBW(2'400'000.0).toStdString(), "2.4 MHz");
    // Both settings outlive this test, and the date texts of other tests in the same process
    // depend on them.
    std::setlocale(LC_ALL, "C");
    QLocale::setDefault(QLocale::c());
}

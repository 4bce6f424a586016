// SPDX-License-Identifier: MIT
#include "ui/aircraft/aircraft_rules.h"

#include <cmath>

#include <gtest/gtest.h>

using namespace airrules;

namespace {

// Checks the rules that turn an aircraft's figures into labels, detail lines, notices and
// selection, using plain values without a window or engine. The plane() helper sets the icao and,
// if given, the callsign; the tests then fill in the figures their cases turn on, and a figure
// left unset counts as unknown. No state passes from one test to another. The larger sets of cases
// are tables, and their loops put the row's name or text in the trace so that a failure can be
// found.
Aircraft plane(uint32_t icao, const char* callsign = nullptr) {
    Aircraft a;
    a.icao = icao;
    if (callsign != nullptr) {
        a.callsign = QString::fromLatin1(callsign);
    }
    return a;
}

}  // namespace

TEST(AircraftLabel, AltitudeBelowAndFromTenThousandFeet) {
    Aircraft a = plane(0x406A1B, "DMO101");
    // With no altitude the label is the callsign alone, without the two spaces that otherwise come
    // before the height.
    EXPECT_EQ(planeLabel(a), QStringLiteral("DMO101"));
    a.altitude = 9999;
    EXPECT_EQ(planeLabel(a), QStringLiteral("DMO101  9999 ft"));
    // 10,000 ft is the first height shown as a flight level, in hundreds of feet: 10,000 / 100 =
    // 100. The extra 50 ft in 10,050 must not raise it to FL101.
    a.altitude = 10'000;
    EXPECT_EQ(planeLabel(a), QStringLiteral("DMO101  FL100"));
    a.altitude = 10'050;
    EXPECT_EQ(planeLabel(a), QStringLiteral("DMO101  FL100"));
    a.altitude = -200;
    EXPECT_EQ(planeLabel(a), QStringLiteral("DMO101  -200 ft"));
    // Without a callsign the icao takes its place as six upper-case hex digits, leading zeros
    // kept.
    EXPECT_EQ(planeLabel(plane(0x00ABCD)), QStringLiteral("00ABCD"));
}

TEST(AircraftDetail, PartsInOrder) {
    const QLocale english(QLocale::English, QLocale::UnitedKingdom);
    struct Row {
        const char* name;
        std::optional<int> altitude;
        std::optional<double> speed;
        std::optional<double> track;
        std::optional<int> vrate;
        bool position;
        const char* line;
    };
    // An unknown or NaN figure drops its part together with the separator. 431.5 rounds to 432,
    // and 5.4 is padded to 005. The vertical rate counts from 300 in either direction, so -299
    // adds nothing. "Identifying" appears when no part is left; a missing position is itself a
    // part, so it prevents that placeholder.
    const Row rows[] = {
        {"everything",                 36'000,       431.5,        5.4,          300,          true,
         "36,000 ft \u00B7 432 kt \u00B7 005\u00B0 \u00B7 climbing"                                                    },
        {"-299 adds nothing",          std::nullopt, std::nullopt, std::nullopt, -299,         true,
         "Identifying\u2026"                                                                                           },
        {"-300 descends",              std::nullopt, std::nullopt, std::nullopt, -300,         true,  "descending"     },
        {"nothing known, no position", std::nullopt, std::nullopt, std::nullopt, std::nullopt,
         false,                                                                                       "no position yet"},
        {"speed NaN is left out",      std::nullopt, std::nan(""), std::nullopt, std::nullopt, true,
         "Identifying\u2026"                                                                                           },
        {"track NaN is left out",      2'500,        std::nullopt, std::nan(""), std::nullopt, false,
         "2,500 ft \u00B7 no position yet"                                                                             },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Aircraft a = plane(1);
        a.altitude = row.altitude;
        a.groundSpeed = row.speed;
        a.track = row.track;
        a.verticalRate = row.vrate;
        if (row.position) {
            a.latitude = 52;
            a.longitude = 0;
        }
        EXPECT_EQ(detailLine(a, english), QString::fromUtf8(row.line));
    }
    Aircraft grouped = plane(1);
    grouped.altitude = 36'000;
    grouped.latitude = 52;
    grouped.longitude = 0;
    // The digit grouping follows the locale passed in, so the same 36,000 ft takes a dot in
    // German.
    EXPECT_EQ(detailLine(grouped, QLocale(QLocale::German)), QStringLiteral("36.000 ft"));
}

// A detail line too long for its row breaks between its parts, so the last part ("no position
// yet") is set on a second line instead of being cut. Widths here: 6 pt a character.
TEST(AircraftDetail, BreaksBetweenPartsOntoASecondLine) {
    const auto measure = [](const QString& t) { return 6.0 * double(t.size()); };
    const QString full = QStringLiteral(
        "12,000 ft \u00B7 300 kt \u00B7 095\u00B0 \u00B7 climbing \u00B7 no position yet");
    const struct {
        const char* name;
        QString line;
        double width;
        QStringList lines;
    } kRows[] = {
        {"fits",                      QStringLiteral("no position yet"), 200,  {QStringLiteral("no position yet")}},
        {"a row of a 1100 px window",
         full,                                                           200,
         {QStringLiteral("12,000 ft \u00B7 300 kt \u00B7 095\u00B0"),
          QStringLiteral("climbing \u00B7 no position yet")}                                                      },
        {"no more than two lines",
         full,                                                           60,
         {QStringLiteral("12,000 ft"),
          QStringLiteral("300 kt \u00B7 095\u00B0 \u00B7 climbing \u00B7 no position yet")}                       },
        {"wide",                      full,                              1000, {full}                             },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wrapDetail(row.line, row.width, measure), row.lines);
    }
}

TEST(AircraftNotice, ByActivityAndWhatWasHeard) {
    struct Row {
        bool tracking;
        size_t heard;
        const char* symbol;
        const char* title;
        const char* text;
    };
    // The first row passes 3 heard while not tracking: the count must not matter until listening
    // has started.
    const Row rows[] = {
        {false, 3, "airplane",                  "No aircraft yet",       "Press Start to listen for aircraft."},
        {true,  3, "dot.radiowaves.up.forward", "Listening on 1090 MHz",
         "3 heard. Each needs two position broadcasts before it can go on the map."                           },
        {true,  0, "dot.radiowaves.up.forward", "Listening on 1090 MHz",
         "Nothing heard yet. Aircraft show up within seconds when an antenna can see them."                   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        const Notice n = notice(row.tracking, row.heard);
        EXPECT_EQ(n.symbol, QString::fromUtf8(row.symbol));
        EXPECT_EQ(n.title, QString::fromUtf8(row.title));
        EXPECT_EQ(n.text, QString::fromUtf8(row.text));
    }
    // One message takes the singular. When not running, both counts are ignored.
    EXPECT_EQ(subtitle(true, 1, 1), QStringLiteral("1 aircraft \u00B7 1 message"));
    EXPECT_EQ(subtitle(false, 4, 100), QStringLiteral("Not running"));
}

TEST(AircraftSelection, RowClickTogglesAndIconTurnsWithTheTrack) {
    // Clicking the selected row clears the selection; clicking another row moves it there
    // directly.
    EXPECT_EQ(afterRowClick(std::nullopt, 7), 7u);
    EXPECT_EQ(afterRowClick(7u, 7), std::nullopt);
    EXPECT_EQ(afterRowClick(7u, 8), 8u);
    EXPECT_DOUBLE_EQ(rowIconRotation(std::nullopt), 0);
    // A track of 0 gives -90, a quarter turn from the symbol's unrotated position. An unknown or
    // NaN track leaves the symbol unturned.
    EXPECT_DOUBLE_EQ(rowIconRotation(0.0), -90);
    EXPECT_DOUBLE_EQ(rowIconRotation(std::nan("")), 0);
    std::vector<Aircraft> all{plane(1), plane(2)};
    all[1].latitude = 1;
    all[1].longitude = 2;
    // Only the second aircraft has coordinates. The size is asserted first because the next line
    // reads element 0.
    ASSERT_EQ(located(all).size(), 1u);
    EXPECT_EQ(located(all)[0].icao, 2u);
}

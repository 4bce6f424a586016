// SPDX-License-Identifier: MIT
#include "ui/shell/screen_rules.h"

#include <map>
#include <string>

#include <gtest/gtest.h>

namespace {

using Kind = Screen::Kind;

// The map stands in for the process environment. A name missing from env is an unset variable,
// which is a different case from a name present with an empty value, so the rows cover both.
struct StartRow {
    const char* name;
    std::map<std::string, QString> env;
    Screen expected;
};

// Names have to match exactly: "scanner" opens the scanner, while "Scanner" falls back to home
// just as an unset or empty variable does. A station without an id still opens a station screen,
// with the id "debug" filled in.
TEST(StartScreen, FromTheEnvironment) {
    const StartRow rows[] = {
        {"unset",              {},                                                   Screen::of(Kind::home)},
        {"scanner",
         {{"SONDRELIX_DEBUG_SCREEN", QStringLiteral("scanner")}},
         Screen::of(Kind::scanner)                                                                         },
        {"capitalised",
         {{"SONDRELIX_DEBUG_SCREEN", QStringLiteral("Scanner")}},
         Screen::of(Kind::home)                                                                            },
        {"home",               {{"SONDRELIX_DEBUG_SCREEN", QStringLiteral("home")}}, Screen::of(Kind::home)},
        {"empty",              {{"SONDRELIX_DEBUG_SCREEN", QString()}},              Screen::of(Kind::home)},
        {"map",                {{"SONDRELIX_DEBUG_SCREEN", QStringLiteral("map")}},  Screen::of(Kind::map) },
        {"station without id",
         {{"SONDRELIX_DEBUG_SCREEN", QStringLiteral("station")}},
         Screen::station(QStringLiteral("debug"))                                                          },
        {"station with id",
         {{"SONDRELIX_DEBUG_SCREEN", QStringLiteral("station")},
          {"SONDRELIX_DEBUG_STATION_ID", QStringLiteral("K1")}},
         Screen::station(QStringLiteral("K1"))                                                             },
    };
    for (const StartRow& row : rows) {
        SCOPED_TRACE(row.name);
        const Screen screen = startScreen([&](const char* name) -> std::optional<QString> {
            const auto it = row.env.find(name);
            // The second branch is spelled out as an optional because std::nullopt and a QString
            // have no common type for the conditional to yield.
            return it == row.env.end() ? std::nullopt : std::optional<QString>(it->second);
        });
        EXPECT_EQ(screen, row.expected) << screen.textForm().toStdString();
    }
}

// The text form of a station carries its id in quotes, and a plain screen gives just its kind.
TEST(Screen, TextFormAndEquality) {
    EXPECT_EQ(Screen::of(Kind::transmitters).textForm(), QStringLiteral("transmitters"));
    EXPECT_EQ(Screen::station(QStringLiteral("A1")).textForm(), QStringLiteral("station(\"A1\")"));
    // Both sides are of kind station, so this holds only if equality compares the id as well as
    // the kind.
    EXPECT_FALSE(Screen::station(QStringLiteral("A")) == Screen::station(QStringLiteral("B")));
}

// An expected value of std::nullopt means that the current screen stays; otherwise it is the
// screen to switch to.
struct SwitchRow {
    Screen current;
    Activity next;
    std::optional<Screen> expected;
};

// The answer depends on the screen as well as the activity. Scanning leaves home and activity
// alone but takes listen and library to the scanner, while listening does move the activity
// screen, to listen. A station's screen stays put through listening and tracking, and idle asks
// for no change from the scanner.
TEST(ScreenForActivity, FollowsTheEngine) {
    const Screen station = Screen::station(QStringLiteral("s"));
    const SwitchRow rows[] = {
        {Screen::of(Kind::home),     Activity::scanning,  std::nullopt              },
        {Screen::of(Kind::activity), Activity::scanning,  std::nullopt              },
        {Screen::of(Kind::listen),   Activity::scanning,  Screen::of(Kind::scanner) },
        {Screen::of(Kind::library),  Activity::scanning,  Screen::of(Kind::scanner) },
        {Screen::of(Kind::activity), Activity::listening, Screen::of(Kind::listen)  },
        {Screen::of(Kind::home),     Activity::replaying, Screen::of(Kind::listen)  },
        {Screen::of(Kind::home),     Activity::tracking,  Screen::of(Kind::aircraft)},
        {Screen::of(Kind::scanner),  Activity::idle,      std::nullopt              },
        {station,                    Activity::listening, std::nullopt              },
        {station,                    Activity::tracking,  std::nullopt              },
    };
    for (const SwitchRow& row : rows) {
        // The activity is traced as its enumerator number, so a failing row reads as the current
        // screen's text form followed by that number.
        SCOPED_TRACE(row.current.textForm().toStdString() + " " + std::to_string(int(row.next)));
        EXPECT_EQ(screenForActivity(row.current, row.next), row.expected);
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "ui/design/frequency_rules.h"

#include <cmath>
#include <limits>

#include <QLocale>
#include <gtest/gtest.h>

// Covers the rules between a frequency in hertz and what the user sees, types or scrolls:
// splitting it into digit groups, stepping a digit, parsing typed text, explaining a clamped
// entry, turning wheel events into steps and finding the digit under a point. The same place
// numbers run through it: heroReadout() assigns them, heroLayout() carries them to the glyphs,
// heroDigitAt() finds the glyph, and digitStepHz() turns a place into hertz. Nearly all cases sit
// in tables, with odd input such as NaN and infinity next to ordinary values.
TEST(HeroReadout, DigitGroupsAndPlaceValues) {
    struct Row {
        const char* name;
        double hz;
        const char* mhz;
        // Powers of ten, leftmost digit first. In 104.9 MHz the leading 1 stands for 10^8 Hz, so
        // its place is 8.
        std::vector<int> mhzPlaces;
        const char* khz;
        const char* rest;
    };
    // The value is rounded to whole hertz before it is split, and the two lower groups are padded
    // to three digits: 7'005'042 becomes 7, 005 and 042. Infinity is clamped to 10^15 Hz, which is
    // 1000000000 MHz and needs places 15 down to 6.
    const Row rows[] = {
        {"broadcast",                        104'900'000,                              "104",  {8, 7, 6},                            "900", "000"},
        {"above_a_gigahertz",                1'090'000'000,                            "1090", {9, 8, 7, 6},                         "000", "000"},
        {"below_a_megahertz",                153'000,                                  "0",    {6},                                  "153", "000"},
        {"zero_padded_groups",               7'005'042,                                "7",    {6},                                  "005", "042"},
        {"half_hertz_rounds_away_from_zero", 144'800'000.5,                            "144",  {8, 7, 6},                            "800", "001"},
        {"just_under_half_rounds_down",      144'800'000.49,                           "144",  {8, 7, 6},                            "800", "000"},
 // Values no engine holds still read as something sane, never undefined behaviour.
        {"nan_reads_zero",                   std::numeric_limits<double>::quiet_NaN(), "0",    {6},                                  "000", "000"},
        {"negative_reads_zero",              -5e6,                                     "0",    {6},                                  "000", "000"},
        {"infinite_clamps",
         std::numeric_limits<double>::infinity(),
         "1000000000",                                                                         {15, 14, 13, 12, 11, 10, 9, 8, 7, 6},
         "000",                                                                                                                             "000"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HeroReadout r = heroReadout(row.hz);
        EXPECT_EQ(r.mhz.text, QLatin1String(row.mhz));
        EXPECT_EQ(r.mhz.places, row.mhzPlaces);
        EXPECT_EQ(r.khz.text, QLatin1String(row.khz));
        // The lower groups have a fixed length, so their places never depend on the frequency;
        // only the MHz list grows and shrinks.
        EXPECT_EQ(r.khz.places, (std::vector<int>{5, 4, 3}));
        EXPECT_EQ(r.hz.text, QLatin1String(row.rest));
        EXPECT_EQ(r.hz.places, (std::vector<int>{2, 1, 0}));
    }
    // A list shorter than its text gives place 0 beyond its end.
    const DigitGroup shortList{QStringLiteral("123"), {4}};
    EXPECT_EQ(shortList.placeAt(0), 4);
    EXPECT_EQ(shortList.placeAt(2), 0);
    EXPECT_EQ(shortList.placeAt(-1), 0);
}

TEST(HeroReadout, DigitStep) {
    // Only the sign of the second argument counts. An amount of 14 moves place 9 by one step of
    // 10^9 Hz, and -0.5 moves place 5 by a full step down.
    EXPECT_DOUBLE_EQ(digitStepHz(5, 1.0), 100'000);
    EXPECT_DOUBLE_EQ(digitStepHz(5, -0.5), -100'000);
    EXPECT_DOUBLE_EQ(digitStepHz(0, 3.0), 1);
    EXPECT_DOUBLE_EQ(digitStepHz(9, 14.0), 1e9);
    EXPECT_DOUBLE_EQ(digitStepHz(3, 0.0), -1'000);  // zero is not "up"
}

TEST(TypedFrequency, ParseTable) {
    struct Row {
        const char* text;
        std::optional<double> hz;
    };
    // A number without a unit is in MHz, so "1e2" is 100 MHz, while "2.5e3k" is 2500 kHz. Both
    // comma and dot work as the decimal separator. "1e400" is already beyond the range of a
    // double; "1e308g" fits until it is multiplied by 10^9; "1e30" stays finite but is refused for
    // its size.
    const Row rows[] = {
        {"118.1",              118'100'000  },
        {"7100k",              7'100'000    },
        {"145 MHz",            145'000'000  },
        {"145 mhz",            145'000'000  },
        {"145MHZ",             145'000'000  },
        {"1,2g",               1'200'000'000},
        {"1.2 GHz",            1'200'000'000},
        {"100hz",              100          }, // the engine raises it to its lower limit
        {"7100 kHz",           7'100'000    },
        {"\t 104.9 \t",        104'900'000  },
        {"+96",                96'000'000   },
        {".5",                 500'000      },
        {"1e2",                100'000'000  },
        {"2.5e3k",             2'500'000    },
 // Nothing changes for these.
        {"m",                  std::nullopt },
        {"",                   std::nullopt },
        {"   ",                std::nullopt },
        {"abc",                std::nullopt },
        {"fm",                 std::nullopt },
        {"1 2",                std::nullopt },
        {"1.2.3",              std::nullopt },
        {"12x",                std::nullopt },
        {"mhz100",             std::nullopt },
        {"\n104.9",            std::nullopt }, // only blanks and tabs are trimmed
        {"\u0661\u0660\u0664", std::nullopt }, // Arabic-Indic digits are not a number here
  // Never reach the tuner: infinity, NaN, hexadecimal, overflow, absurd sizes.
        {"inf",                std::nullopt },
        {"infinity",           std::nullopt },
        {"-inf",               std::nullopt },
        {"nan",                std::nullopt },
        {"NaN mhz",            std::nullopt },
        {"0x10",               std::nullopt },
        {"0x1p4",              std::nullopt },
        {"1e400",              std::nullopt },
        {"1e308g",             std::nullopt },
        {"1e30",               std::nullopt },
        {"-1e30",              std::nullopt },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The row with Arabic-Indic digits holds multi-byte characters, which a Latin-1 conversion
        // would turn into other text.
        const std::optional<double> hz = parseTypedFrequency(QString::fromUtf8(row.text));
        // Fatal, because the comparison below dereferences the expected value and may do so only
        // when both sides hold one.
        ASSERT_EQ(hz.has_value(), row.hz.has_value());
        if (hz) {
            // The tolerance is relative, one part in a million, since the results range from 100
            // Hz to above a gigahertz.
            EXPECT_NEAR(*hz, *row.hz, 1e-6 * std::abs(*row.hz));
        }
    }
}

// What the read-out says when the engine did not tune where the typed text asked.
TEST(TypedFrequency, ClampedEntryNote) {
    // The note depends on the direction of the clamp: tuned above what was asked gives "lowest",
    // tuned below gives "highest", and equal values give no note. The held flag swaps the
    // receiver's reach for the range of the recording. Frequencies are written with three
    // decimals, so 150'000 Hz reads 0.150.
    const struct {
        const char* name;
        double asked;
        double tuned;
        bool held;
        const char* note;
    } rows[] = {
        {"tuned_as_typed", 145e6,   145e6,   false, ""                      },
        {"zero",           0,       150'000, false,
         "Tuned to the lowest frequency the receiver reaches, 0.150 MHz"    },
        {"negative",       -5e6,    150'000, false,
         "Tuned to the lowest frequency the receiver reaches, 0.150 MHz"    },
        {"far_above",      99999e6, 2e9,     false,
         "Tuned to the highest frequency the receiver reaches, 2000.000 MHz"},
        {"past_a_replay",  120e6,   105.1e6, true,
         "Tuned to the highest frequency the recording covers, 105.100 MHz" },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(clampedEntryNote(row.asked, row.tuned, row.held), QString::fromUtf8(row.note));
    }
}

TEST(TypedFrequency, EditTextIgnoresTheLocale) {
    // A default-constructed QLocale takes on the current default, so this keeps it for restoring
    // at the end.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Four decimals and a dot, where German formatting would write a comma.
    EXPECT_EQ(frequencyEditText(104'900'000), QStringLiteral("104.9000"));
    EXPECT_EQ(frequencyEditText(153'000), QStringLiteral("0.1530"));
    // The default locale belongs to the whole process, so leaving German in place would leak into
    // later tests. The checks above are non-fatal, so this line is reached even when they fail.
    QLocale::setDefault(before);
}

TEST(ScrollSteps, WheelLinesAndPreciseDeltas) {
    struct Row {
        const char* name;
        std::vector<std::pair<double, bool>> events;  // delta, precise
        std::vector<int> stepSigns;                   // of every step, in order
        double remainder;
    };
    // An imprecise delta gives one step per line at once. Precise deltas add up, and every full 14
    // is one step: 30 gives two steps and keeps 2. Opposite directions cancel first, so -10 and 20
    // leave 10, and 4 more reach the threshold. A NaN must not enter the sum, as it would spoil
    // every later event.
    const Row rows[] = {
        {"one_notch_is_one_step",              {{1, false}},                                                   {1},         0 },
        {"one_notch_down",                     {{-1, false}},                                                  {-1},        0 },
        {"three_lines_three_steps",            {{3, false}},                                                   {1, 1, 1},   0 },
        {"precise_30_gives_two_steps_keeps_2", {{30, true}},                                                   {1, 1},      2 },
        {"precise_below_threshold_both_ways",  {{-10, true}, {20, true}},                                      {},          10},
        {"precise_reaches_14_exactly",         {{-10, true}, {20, true}, {4, true}},                           {1},         0 },
        {"reversal_steps_down",                {{14, true}, {-28, true}},                                      {1, -1, -1}, 0 },
        {"nan_is_ignored",                     {{std::numeric_limits<double>::quiet_NaN(), true}, {14, true}}, {1},         0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh stepper for each row, because the remainder carries over from one event to the
        // next.
        ScrollStepper stepper;
        std::vector<int> signs;
        for (const auto& [delta, precise] : row.events) {
            // One entry comes back per step. Only the signs are collected, as digitStepHz() looks
            // at nothing else.
            for (double amount : stepper.feed(delta, precise)) {
                signs.push_back(amount > 0 ? 1 : -1);
            }
        }
        EXPECT_EQ(signs, row.stepSigns);
        EXPECT_DOUBLE_EQ(stepper.accum, row.remainder);
    }
}

TEST(ScrollSteps, WheelEventDeltas) {
    struct Row {
        const char* name;
        QPoint pixel;
        QPoint angle;
        WheelDelta expected;
    };
    // Qt reports angles in eighths of a degree, and 120 units make one notch. Whole notches count
    // as lines, so -240 is -2. A part of a notch is passed on in degrees as a precise delta: 15 /
    // 8 = 1.875. A pixel delta takes precedence over the angle, and only the vertical part is
    // used.
    const Row rows[] = {
        {"notch_up",                         {},     {0, 120},  {1, false}   },
        {"two_notches_down",                 {},     {0, -240}, {-2, false}  },
        {"pixels_win",                       {0, 9}, {0, 120},  {9, true}    },
        {"high_resolution_wheel_in_degrees", {},     {0, 15},   {1.875, true}},
        {"sideways_only",                    {},     {120, 0},  {0, false}   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(wheelDelta(row.pixel, row.angle), row.expected);
    }
    // A whole notch delivered in eighths by a high-resolution wheel is one step, like a notch.
    ScrollStepper stepper;
    int steps = 0;
    // Each event adds 1.875. Seven make 13.125, still under the threshold of 14; the eighth
    // reaches 15, which gives one step and leaves 1.
    for (int i = 0; i < 8; ++i) {
        const WheelDelta d = wheelDelta({}, {0, 15});
        steps += int(stepper.feed(d.delta, d.precise).size());
    }
    EXPECT_EQ(steps, 1);
}

TEST(HeroLayout, DigitsCarryTheirPlacesAndHitAreas) {
    // Made-up whole numbers instead of real font metrics, so the expected positions can be added
    // up by hand and no font is needed.
    HeroMetrics m;
    m.bigDigit = 26;
    m.bigDot = 12;
    m.bigAscent = 42;
    m.bigDescent = 10;
    m.smallDigit = 14;
    m.smallAscent = 23;
    m.smallDescent = 6;
    m.unitWidth = 36;
    m.unitAscent = 14;
    m.unitDescent = 4;
    const HeroLayout layout = heroLayout(heroReadout(104'900'000), m);
    // Three MHz digits, the dot, three kHz digits, three Hz digits and the unit make 11 glyphs.
    // Fatal, because the probes below index into this list.
    ASSERT_EQ(layout.glyphs.size(), 3u + 1 + 3 + 3 + 1);
    EXPECT_DOUBLE_EQ(layout.baseline, 42);
    // The parts end at 78, 90, 168, 172, 214 and 250. The 4 is the space in front of the small
    // hertz digits, and the probes use these edges.
    EXPECT_DOUBLE_EQ(layout.size.width(), 3 * 26 + 12 + 3 * 26 + 4 + 3 * 14 + 36);
    EXPECT_DOUBLE_EQ(layout.size.height(), 52);

    struct Probe {
        const char* name;
        QPointF at;
        int glyph;  // -1: no digit
        int place;
    };
    // The small digits share the baseline at 42 and rise 23 above it, so their area starts at y =
    // 19. That is why y = 5 misses them although x is right. The dot is glyph 3 and has no place,
    // so the kHz digits start at index 4 and the Hz digits at 7.
    const Probe probes[] = {
        {"first_mhz_digit",        {1, 20},            0,  8},
        {"last_mhz_digit",         {77, 20},           2,  6},
        {"dot",                    {84, 20},           -1, 0},
        {"first_khz_digit",        {91, 20},           4,  5},
        {"hz_padding",             {170 + 1, 40},      -1, 0},
        {"first_hz_digit",         {168 + 4 + 1, 40},  7,  2},
        {"last_hz_digit",          {168 + 4 + 41, 40}, 9,  0},
        {"above_the_small_digits", {168 + 4 + 1, 5},   -1, 0},
        {"unit",                   {220, 40},          -1, 0},
    };
    for (const Probe& probe : probes) {
        SCOPED_TRACE(probe.name);
        const int index = heroDigitAt(layout, probe.at);
        EXPECT_EQ(index, probe.glyph);
        // A miss returns -1, which would become a huge index after the cast to size_t.
        if (index >= 0) {
            EXPECT_EQ(layout.glyphs[size_t(index)].place, probe.place);
        }
    }
}

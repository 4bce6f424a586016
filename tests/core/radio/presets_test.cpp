// SPDX-License-Identifier: MIT
#include "core/radio/presets.h"

#include <set>
#include <unordered_set>

#include <gtest/gtest.h>

namespace {

// Checks the built-in band plan and the lookups made over it. Presets::all() supplies one shared
// list; preset() finds a band by frequency, byID() by its exact id, and snap() moves a frequency
// onto a band's channel grid. The order of the plan matters as well as its content, because where
// two bands could claim a frequency the earlier one wins. Lookup results are compared by id, with
// a placeholder for null, so a miss shows up as readable text.
QString idOf(const ListenPreset* preset) {
    return preset ? preset->id : QStringLiteral("<none>");
}

}  // namespace

TEST(Presets, PlanHasTenBandsInDisplayOrder) {
    const char* const ids[] = {"fm",     "air",   "marine", "pmr", "vhfbiz",
                               "uhfbiz", "ham2m", "ham70",  "sw",  "hamhf"};
    const auto& plan = Presets::all();
    ASSERT_EQ(plan.size(), 10u);
    for (size_t i = 0; i < plan.size(); ++i) {
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(plan[i].id, QString::fromLatin1(ids[i]));
        // Every band's start channel lies inside the band and on its own grid.
        EXPECT_TRUE(plan[i].contains(plan[i].start));
        EXPECT_EQ(plan[i].snap(plan[i].start), plan[i].start);
        // Starts at 1 to compare neighbours, so a band with a single range passes through
        // untouched. The strict comparison demands that ranges are sorted and neither overlap nor
        // touch.
        for (size_t r = 1; r < plan[i].bands.size(); ++r) {
            EXPECT_LT(plan[i].bands[r - 1].upper, plan[i].bands[r].lower);
        }
    }
    // The list must be the same object on every call, since byID() hands out pointers into it.
    EXPECT_EQ(&Presets::all(), &Presets::all());
}

TEST(Presets, BandOfFrequencyTakesTheFirstInPlanOrder) {
    struct Row {
        double hz;
        const char* id;
    };
    // Both edges belong to a band: 88 MHz and 108 MHz are still fm. The order of the plan settles
    // the rest: 144 MHz goes to vhfbiz, which stands before ham2m, while 145 MHz goes to ham2m.
    // NaN compares false with any edge and so must find no band.
    const Row rows[] = {
        {100e6,        "fm"    },
        {88e6,         "fm"    },
        {108e6,        "fm"    },
        {87.999999e6,  "<none>"},
        {156e6,        "marine"},
        {162.025e6,    "marine"},
        {162.03e6,     "<none>"},
        {144e6,        "vhfbiz"},
        {146e6,        "vhfbiz"},
        {145e6,        "ham2m" },
        {136.5e6,      "air"   },
        {137e6,        "air"   },
        {7.2e6,        "sw"    },
        {7.1e6,        "hamhf" },
        {430e6,        "uhfbiz"},
        {440e6,        "uhfbiz"},
        {435e6,        "ham70" },
        {446.00625e6,  "pmr"   },
        {446.19375e6,  "pmr"   },
        {446.1e6,      "pmr"   },
        {446.2e6,      "uhfbiz"},
        {14.2e6,       "hamhf" },
        {300e6,        "<none>"},
        {250e3,        "<none>"},
        {0.0,          "<none>"},
        {-100e6,       "<none>"},
        {std::nan(""), "<none>"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hz);
        EXPECT_EQ(idOf(Presets::preset(row.hz)), QString::fromLatin1(row.id));
    }
}

TEST(Presets, ByIdIsExact) {
    ASSERT_NE(Presets::byID(QStringLiteral("fm")), nullptr);
    // Compares addresses, not contents: the result points into the plan and is no copy.
    EXPECT_EQ(Presets::byID(QStringLiteral("fm")), &Presets::all().front());
    EXPECT_EQ(idOf(Presets::byID(QStringLiteral("hamhf"))), QStringLiteral("hamhf"));
    EXPECT_EQ(Presets::byID(QStringLiteral("FM")), nullptr);
    EXPECT_EQ(Presets::byID(QString()), nullptr);
    EXPECT_EQ(Presets::byID(QStringLiteral("fm ")), nullptr);
}

TEST(Presets, SnapToChannelGrid) {
    struct Row {
        const char* id;
        double hz;
        double expected;
    };
    // Example: pmr channels lie 12.5 kHz apart from 446.00625 MHz. 446.015 MHz is 8.75 kHz above
    // that, or 0.7 of a step, so it rounds up to 446.01875 MHz.
    const Row rows[] = {
        {"fm",     104.93e6,    104.9e6    },
        {"fm",     104.95e6,    105.0e6    }, // half-way goes away from zero
        {"fm",     88.0e6,      88.0e6     },
        {"pmr",    446.015e6,   446.01875e6},
        {"pmr",    446.19375e6, 446.19375e6}, // channel 16
        {"vhfbiz", 150.006e6,   150.0e6    }, // grid counted from 146 MHz
        {"vhfbiz", 162.056e6,   162.05e6   }, // grid counted from 162.05 MHz
        {"uhfbiz", 446.1e6,     446.1e6    }, // outside its ranges: multiples of 12.5 kHz
        {"uhfbiz", 446.106e6,   446.1e6    },
        {"hamhf",  7.10026e6,   7.1005e6   },
        {"sw",     9.5025e6,    9.505e6    }, // half a step above the 9.5 MHz channel (grid from 9.4 MHz)
        {"air",    50e6,        50e6       },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.id) + " " + std::to_string(row.hz));
        const ListenPreset* preset = Presets::byID(QString::fromLatin1(row.id));
        ASSERT_NE(preset, nullptr);
        // Grid arithmetic may leave a rounding error in the last bits, so a few units in the last
        // place are tolerated.
        EXPECT_DOUBLE_EQ(preset->snap(row.hz), row.expected);
    }
}

TEST(Presets, SnapWithoutStepLeavesFrequency) {
    // Works on a copy, since the step and ranges are changed below and the shared plan must stay
    // as it is.
    ListenPreset preset = Presets::all().front();
    preset.step = 0.0;
    EXPECT_EQ(preset.snap(104.93e6), 104.93e6);
    preset.step = -5.0;
    EXPECT_EQ(preset.snap(104.93e6), 104.93e6);
    preset.bands.clear();
    EXPECT_FALSE(preset.contains(104.93e6));
}

TEST(Presets, PmrGridHasSixteenChannels) {
    const ListenPreset* pmr = Presets::byID(QStringLiteral("pmr"));
    ASSERT_NE(pmr, nullptr);
    std::set<double> channels;
    // Steps of 1 kHz are far finer than the 12.5 kHz spacing, so no channel is skipped. From
    // 446.00625 to 446.19375 MHz is 187.5 kHz, or 15 steps, hence 16 channels. The set compares
    // doubles exactly, so snap() must return identical bits for a channel whichever side it is
    // reached from.
    for (double hz = pmr->bands.front().lower; hz <= pmr->bands.front().upper; hz += 1000.0) {
        channels.insert(pmr->snap(hz));
    }
    ASSERT_EQ(channels.size(), 16u);
    EXPECT_EQ(*channels.begin(), 446'006'250.0);
    EXPECT_EQ(*channels.rbegin(), 446'193'750.0);
}

TEST(Presets, ShortName) {
    const char* const names[][2] = {
        {"vhfbiz", "Two-way radio" },
        {"uhfbiz", "Two-way radio" },
        {"pmr",    "Walkie-talkies"},
        {"ham2m",  "Ham radio 2 m" },
        {"fm",     "FM Radio"      },
    };
    for (const auto& row : names) {
        SCOPED_TRACE(row[0]);
        EXPECT_EQ(Presets::byID(QString::fromLatin1(row[0]))->shortName(),
                  QString::fromUtf8(row[1]));
    }
}

TEST(Presets, EqualityAndHashCoverEveryField) {
    // Entry 4 is vhfbiz, going by the order checked in the first test.
    const ListenPreset a = Presets::all()[4];
    ListenPreset b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.about += QStringLiteral(" ");
    EXPECT_NE(a, b);
    ListenPreset c = a;
    // Only the upper edge of the last range moves, by 1 Hz, so equality and hash must both look
    // inside the list of ranges.
    c.bands.back().upper += 1.0;
    EXPECT_NE(a, c);
    EXPECT_NE(qHash(a), qHash(c));
    // Ten survivors mean that no two bands of the plan compare equal.
    std::unordered_set<ListenPreset> all(Presets::all().begin(), Presets::all().end());
    EXPECT_EQ(all.size(), 10u);
}

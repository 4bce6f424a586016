// SPDX-License-Identifier: MIT
#include "ui/listen/listen_layout_rules.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

using namespace listen_layout;

// The expected heights follow from the column's own spacing: 16 for each gap between sections and
// 32 for its margins. So 700 - 240 - 3 * 16 - 32 = 380, and 472 leaves 152 by the same sum.
TEST(ListenLayout, CardHeightTakesWhatTheSectionsLeave) {
    // Banner 50, hero 120, dock 70: four sections, three gaps.
    EXPECT_DOUBLE_EQ(cardHeight(700, 240, 4), 380);
    // A column too low for 160 keeps the dock whole down to a card of 120, then is cut.
    EXPECT_DOUBLE_EQ(cardHeight(472, 240, 4), 152);
    // 440 leaves exactly the floor of 120.
    EXPECT_DOUBLE_EQ(cardHeight(440, 240, 4), 120);
    // 400 would leave only 80, so the floor holds and the column overflows instead.
    EXPECT_DOUBLE_EQ(cardHeight(400, 240, 4), 120);
    // Zero sections must count as zero gaps, not minus one: 300 - 32 = 268.
    EXPECT_DOUBLE_EQ(cardHeight(300, 0, 0), 268);
    // A height that is not a number falls back to 160, so no NaN reaches the geometry.
    EXPECT_DOUBLE_EQ(cardHeight(std::numeric_limits<double>::quiet_NaN(), 0, 1), 160);
}

// Hero 129 and dock 64 beside the card (three sections), a helper 68 tall: at the smallest
// window's 494 the card would get 153, so the helper takes its short form; from 501 it fits.
TEST(ListenLayout, HelperFitsWhereTheCardKeepsItsHeight) {
    struct Row {
        const char* name;
        double height;
        bool card;
        bool fits;
    };
    const Row rows[] = {
        {"smallest window", 494, true,  false},
        {"card just 160",   501, true,  true },
        {"one short",       500, true,  false},
        {"usual window",    614, true,  true },
        {"card hidden",     300, false, true },
    };
    // The count of 3 leaves the helper out; adding it brings one more gap. At 501 that is 501 -
    // 193 - 68 - 48 - 32 = 160, just enough, and at 500 it is 159. Without a card there is nothing
    // to protect, so even 300 fits.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(helperFits(row.height, 129 + 64, 3, 68, row.card), row.fits);
    }
}

TEST(ListenLayout, HideListIsSplitAtCommasExactly) {
    struct Row {
        const char* text;
        const char* section;
        bool hidden;
    };
    // Pieces are compared as they stand: the blank in "hero, dock" stays part of the second name,
    // so "dock" does not match, and neither does a different case. Empty pieces between commas
    // match no section here.
    const Row rows[] = {
        {"hero,dock",  "hero", true },
        {"hero,dock",  "dock", true },
        {"hero, dock", "hero", true },
        {"hero, dock", "dock", false},
        {",,card,",    "card", true },
        {",,card,",    "hero", false},
        {"Hero",       "hero", false},
        {"",           "hero", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.text) + " / " + row.section);
        EXPECT_EQ(hidden(QString::fromUtf8(row.text), QString::fromUtf8(row.section)), row.hidden);
    }
}

TEST(ListenLayout, HelperShowsOnBurstyBandsWhileListeningOrInSnapshots) {
    struct Row {
        const char* name;
        HelperInputs in;
        bool shows;
    };
    const QString air = QStringLiteral("air");
    // The snapshot switch shows the helper without listening. Otherwise it takes both listening
    // and a band with short transmissions, so FM and a frequency outside the presets show nothing.
    const Row rows[] = {
        {"idle airband",               {false, false, air},                 false},
        {"idle airband, snapshot env", {false, true, air},                  true },
        {"listening airband",          {true, false, air},                  true },
        {"listening FM",               {true, false, QStringLiteral("fm")}, false},
        {"listening outside presets",  {true, false, std::nullopt},         false},
        {"listening shortwave",        {true, false, QStringLiteral("sw")}, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(showHelper(row.in), row.shows);
    }
}

TEST(ListenLayout, DockVariantsAndSquelchWidths) {
    // One width per dock variant, widest first. The loop runs over kDockVariants, so a new variant
    // needs its width added here too, or the index runs past this array.
    const double expected[] = {91, 62.4, 52};
    for (size_t i = 0; i < kDockVariants.size(); ++i) {
        EXPECT_NEAR(squelchWidth(kDockVariants[i].slider), expected[i], 1e-9);
    }
    EXPECT_TRUE(kDockVariants[1].showWidth);
    EXPECT_FALSE(kDockVariants[2].showWidth);
}

TEST(ListenLayout, CardSplitsSpectrumRuleWaterfall) {
    // The rule takes 1 first and the remaining 400 is shared 40 to 60, giving 160 and 240. A
    // height of 0 must not turn negative once the rule is taken off.
    const CardSplit split = cardSplit(401);
    EXPECT_DOUBLE_EQ(split.spectrum, 160);
    EXPECT_DOUBLE_EQ(split.rule, 1);
    EXPECT_DOUBLE_EQ(split.waterfall, 240);
    EXPECT_DOUBLE_EQ(cardSplit(0).spectrum, 0);
}

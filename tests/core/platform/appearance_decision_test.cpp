// SPDX-License-Identifier: MIT
#include <QColor>
#include <gtest/gtest.h>

#include "core/platform/appearance_service.h"

namespace {
// Tests the decision between light and dark as plain tables: how an override string is parsed,
// which source of information wins, and when a pair of colours counts as a dark palette. Values go
// straight into free functions, so no bus, service object or event loop takes part and no row
// depends on another. The two short names stand in the expected column of the tables.
constexpr auto L = Appearance::Light;
constexpr auto D = Appearance::Dark;
}  // namespace

TEST(AppearanceOverride, OnlyExactLowerCaseWordsCount) {
    struct Row {
        const char* value;
        std::optional<Appearance> expected;
    };
    // Neither case nor white space is forgiven: "Dark", " dark" and "dark\n" give no override,
    // just like a word that is unknown.
    const Row rows[] = {
        {"dark",   D           },
        {"light",  L           },
        {"Dark",   std::nullopt},
        {"LIGHT",  std::nullopt},
        {"",       std::nullopt},
        {" dark",  std::nullopt},
        {"dark\n", std::nullopt},
        {"auto",   std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string("value '") + row.value + "'");
        EXPECT_EQ(parseAppearanceOverride(row.value), row.expected);
    }
    // An unset environment variable comes as null, which must mean no override. It stays out of
    // the table because the trace there joins the value to a std::string, which null would break.
    EXPECT_EQ(parseAppearanceOverride(nullptr), std::nullopt);
}

TEST(AppearanceDecision, SourcesInOrder) {
    struct Row {
        const char* name;
        std::optional<Appearance> override;
        std::optional<uint> portal;
        std::optional<bool> paletteDark;
        Appearance expected;
    };
    // Where two sources disagree, the weaker one holds the opposite answer, so a swapped order
    // fails. In the second row portal and palette both say dark and L still wins. The value 7
    // counts as no preference, so the palette's true gives D.
    const Row rows[] = {
        {"nothing_known_is_light",                   std::nullopt, std::nullopt,        std::nullopt, L},
        {"override_beats_portal",                    L,            kPortalPreferDark,   true,         L},
        {"override_dark_beats_light_portal",         D,            kPortalPreferLight,  false,        D},
        {"portal_dark_beats_light_palette",          std::nullopt, kPortalPreferDark,   false,        D},
        {"portal_light_beats_dark_palette",          std::nullopt, kPortalPreferLight,  true,         L},
        {"portal_no_preference_falls_to_palette",    std::nullopt, kPortalNoPreference, true,         D},
        {"portal_unknown_value_falls_to_palette",    std::nullopt, 7u,                  true,         D},
        {"palette_light",                            std::nullopt, std::nullopt,        false,        L},
        {"palette_dark",                             std::nullopt, std::nullopt,        true,         D},
        {"portal_no_preference_no_palette_is_light", std::nullopt, kPortalNoPreference,
         std::nullopt,                                                                                L},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(decideAppearance(row.override, row.portal, row.paletteDark), row.expected);
    }
}

TEST(AppearanceDecision, PaletteDarknessComparesGroundWithText) {
    EXPECT_FALSE(paletteLooksDark(QColor(0xef, 0xef, 0xef), Qt::black));  // offscreen default
    EXPECT_TRUE(paletteLooksDark(QColor(0x1f, 0x1f, 0x21), QColor(0xdd, 0xdd, 0xdd)));
    EXPECT_FALSE(paletteLooksDark(Qt::gray, Qt::gray));  // undecidable reads as light
}

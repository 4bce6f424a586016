// SPDX-License-Identifier: MIT
#include "ui/design/tokens.h"

#include <cmath>
#include <limits>

#include <QHash>
#include <gtest/gtest.h>

#include "ui/design/theme.h"

// Checks the tile sizes and the two colour themes as plain values, without building a widget.
// Conversions from numbers and band ids are driven by tables that mix valid rows with near misses.
// Most theme tests read the fixed light and dark instances, while the last one switches the
// process-wide current theme and leaves it light.
TEST(TileSize, RawValuesAndConstruction) {
    struct Row {
        const char* name;
        double points;
        std::optional<TileSize> size;
    };
    // Only the exact values convert: 28.5 is not rounded to 28, and a NaN or an infinity gives no
    // size.
    const Row rows[] = {
        {"inline",                    20,                                       TileSize::Inline },
        {"regular",                   28,                                       TileSize::Regular},
        {"large",                     36,                                       TileSize::Large  },
        {"between_regular_and_large", 28.5,                                     std::nullopt     },
        {"zero",                      0,                                        std::nullopt     },
        {"negative_regular",          -28,                                      std::nullopt     },
        {"nan",                       std::numeric_limits<double>::quiet_NaN(), std::nullopt     },
        {"infinity",                  std::numeric_limits<double>::infinity(),  std::nullopt     },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(tileSizeFromRawValue(row.points), row.size);
        // The way back exists only for rows that gave a size; the others hold an empty optional.
        if (row.size) {
            EXPECT_EQ(rawValue(*row.size), row.points);
        }
    }
}

TEST(TileSize, EqualSizesHashAlikeAndUsableAsKeys) {
    QHash<TileSize, int> counts;
    // The converted 28 and the named Regular must land on one key, so three increments leave two
    // entries, Regular with 2 and Large with 1.
    counts[*tileSizeFromRawValue(28)] += 1;
    counts[TileSize::Regular] += 1;
    counts[TileSize::Large] += 1;
    EXPECT_EQ(counts.value(TileSize::Regular), 2);
    EXPECT_EQ(counts.size(), 2);
    EXPECT_NE(qHash(TileSize::Inline), qHash(TileSize::Large));
}

TEST(Theme, BandColoursInBothAppearances) {
    struct Row {
        const char* id;
        QColor Theme::*expected;
    };
    // Ids match whole and by case, so "FM", "fm " and "aircraft" all fall back to teal, as the
    // empty id does.
    const Row rows[] = {
        {"fm",       &Theme::violet    },
        {"air",      &Theme::blue      },
        {"marine",   &Theme::systemTeal},
        {"pmr",      &Theme::amber     },
        {"vhfbiz",   &Theme::pink      },
        {"uhfbiz",   &Theme::pink      },
        {"ham2m",    &Theme::green     },
        {"ham70",    &Theme::green     },
        {"hamhf",    &Theme::green     },
        {"sw",       &Theme::brown     },
        {"FM",       &Theme::teal      },
        {"",         &Theme::teal      },
        {"fm ",      &Theme::teal      },
        {"aircraft", &Theme::teal      },
        {"Marine",   &Theme::teal      },
    };
    for (const Theme* theme : {&Theme::light(), &Theme::dark()}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.id) + (theme->isDark ? " dark" : " light"));
            EXPECT_EQ(theme->color(QString::fromUtf8(row.id)), theme->*row.expected);
        }
    }
}

TEST(Theme, AccentIsTheAppsOwnTealNotTheSystemTeal) {
    for (const Theme* theme : {&Theme::light(), &Theme::dark()}) {
        EXPECT_EQ(theme->teal, theme->accent);
        EXPECT_NE(theme->teal, theme->systemTeal);
        // The band colours must be told apart from the fallback.
        for (const char* id : {"fm", "air", "marine", "pmr", "vhfbiz", "ham2m", "sw"}) {
            // One id for each band colour is enough here: uhfbiz shares pink with vhfbiz, and
            // ham70 and hamhf share green with ham2m.
            SCOPED_TRACE(id);
            EXPECT_NE(theme->color(QString::fromLatin1(id)), theme->teal);
        }
    }
}

TEST(Theme, ScopeStaysDarkAndFillIsForegroundAtFourAndAHalfPercent) {
    const QColor expectedScope = QColor::fromRgbF(0.055f, 0.063f, 0.082f);
    EXPECT_EQ(Theme::light().scope, expectedScope);
    EXPECT_EQ(Theme::dark().scope, expectedScope);
    // Lightness is the mean of the largest and smallest channel, here (0.082 + 0.055) / 2, about
    // 0.07.
    EXPECT_LT(Theme::light().scope.lightnessF(), 0.15);

    // rgb() leaves the alpha out, so the base colour is compared here and the opacity in the loop
    // below.
    EXPECT_EQ(Theme::light().fill.rgb(), QColor(Qt::black).rgb());
    EXPECT_EQ(Theme::dark().fill.rgb(), QColor(Qt::white).rgb());
    for (const Theme* theme : {&Theme::light(), &Theme::dark()}) {
        // The tolerance allows for alpha stored in 8 bits: 11 / 255 is 0.043 and 12 / 255 is
        // 0.047.
        EXPECT_NEAR(theme->fill.alphaF(), 0.045, 0.003);
    }
}

TEST(Theme, TextReadsOnItsGroundInEachAppearance) {
    // Primary text over the window ground must contrast: dark on light, light on dark.
    const QColor onLight = flatten(Theme::light().textPrimary, Theme::light().ink);
    const QColor onDark = flatten(Theme::dark().textPrimary, Theme::dark().ink);
    EXPECT_LT(onLight.lightnessF(), 0.3);
    EXPECT_GT(onDark.lightnessF(), 0.7);
    // Dim is between primary and the ground.
    for (const Theme* theme : {&Theme::light(), &Theme::dark()}) {
        // Distances from the ground are absolute, so one check serves dark text on light and light
        // text on dark.
        const double ground = theme->ink.lightnessF();
        const double primary = flatten(theme->textPrimary, theme->ink).lightnessF();
        const double dim = flatten(theme->textDim, theme->ink).lightnessF();
        const double faint = flatten(theme->textFaint, theme->ink).lightnessF();
        EXPECT_LT(std::abs(dim - ground), std::abs(primary - ground));
        EXPECT_LT(std::abs(faint - ground), std::abs(dim - ground));
    }
}

TEST(Theme, CurrentSwapsAndNotifiesOnlyOnRealChange) {
    int notified = 0;
    QObject::connect(ThemeNotifier::instance(), &ThemeNotifier::changed, [&] { ++notified; });
    Theme::setCurrent(false);
    // An earlier test may have left either theme current, so the call above may or may not notify;
    // counting starts from a known light theme.
    notified = 0;
    Theme::setCurrent(true);
    EXPECT_TRUE(Theme::current().isDark);
    EXPECT_EQ(Theme::colorFor(u"fm"), Theme::dark().violet);
    Theme::setCurrent(true);
    Theme::setCurrent(false);
    // Light to dark and dark to light count; the repeated dark in between does not.
    EXPECT_EQ(notified, 2);
    EXPECT_EQ(Theme::colorFor(u"fm"), Theme::light().violet);
}

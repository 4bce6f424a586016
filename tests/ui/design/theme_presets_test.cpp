// SPDX-License-Identifier: MIT
#include <map>

#include <gtest/gtest.h>

#include "core/radio/presets.h"
#include "ui/design/icons.h"
#include "ui/design/theme.h"
#include "ui_test_app.h"

// Every band of the built-in plan gets its own service colour, the same in the sidebar, chips
// and rows; none falls through to the accent.
TEST(ThemePresets, EveryBandOfThePlanHasItsColour) {
    // Pointers to members let one row be checked against both the light and the dark theme, whose
    // actual colours may differ.
    const std::map<QString, QColor Theme::*> expected = {
        {QStringLiteral("fm"),     &Theme::violet    },
        {QStringLiteral("air"),    &Theme::blue      },
        {QStringLiteral("marine"), &Theme::systemTeal},
        {QStringLiteral("pmr"),    &Theme::amber     },
        {QStringLiteral("vhfbiz"), &Theme::pink      },
        {QStringLiteral("uhfbiz"), &Theme::pink      },
        {QStringLiteral("ham2m"),  &Theme::green     },
        {QStringLiteral("ham70"),  &Theme::green     },
        {QStringLiteral("hamhf"),  &Theme::green     },
        {QStringLiteral("sw"),     &Theme::brown     },
    };
    // Together with the lookup below, this makes a band added to the plan fail until it gets a row
    // here.
    ASSERT_EQ(Presets::all().size(), expected.size());
    for (const ListenPreset& preset : Presets::all()) {
        SCOPED_TRACE(preset.id.toStdString());
        auto it = expected.find(preset.id);
        // Stops the test before the end iterator is dereferenced in the inner loop.
        ASSERT_NE(it, expected.end()) << "band id without a colour";
        for (const Theme* theme : {&Theme::light(), &Theme::dark()}) {
            EXPECT_EQ(theme->color(preset.id), theme->*(it->second));
            // Teal is what color() gives for an id it does not know, so a band that matched it
            // would look unassigned.
            EXPECT_NE(theme->color(preset.id), theme->teal);
        }
    }
}

TEST(ThemePresets, EveryBandSymbolResolves) {
    uiTestApp();
    for (const ListenPreset& preset : Presets::all()) {
        SCOPED_TRACE(preset.id.toStdString());
        // The symbol name is printed on failure, as the trace gives only the band id.
        EXPECT_TRUE(Icons::exists(preset.symbol)) << preset.symbol.toStdString();
    }
}

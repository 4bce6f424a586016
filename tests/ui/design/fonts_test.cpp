// SPDX-License-Identifier: MIT
#include <QFontInfo>
#include <QFontMetricsF>
#include <gtest/gtest.h>

#include "ui/design/type_scale.h"
#include "ui_test_app.h"

namespace {

// Checks that the type scale resolves to the bundled faces with the expected pixel sizes, weights
// and digit widths. Each test calls uiTestApp() first, because Qt fonts need an application
// object. QFontInfo tells which face was really matched, and digitAdvances() measures the ten
// digits one by one, so equal widths show up as a spread near zero between the widest and the
// narrowest.
std::vector<double> digitAdvances(const QFont& font) {
    QFontMetricsF fm(font);
    std::vector<double> out;
    for (char c = '0'; c <= '9'; ++c) {
        out.push_back(fm.horizontalAdvance(QLatin1Char(c)));
    }
    return out;
}

}  // namespace

TEST(Fonts, BundledFamiliesAreRegisteredAndUsed) {
    uiTestApp();
    // Fatal on failure: without the families, the checks below would only describe whatever
    // fallback the system picked.
    ASSERT_TRUE(registerBundledFonts());
    EXPECT_EQ(QFontInfo(TypeScale::body()).family(), QString::fromLatin1(kSansFamily));
    EXPECT_EQ(QFontInfo(TypeScale::number()).family(), QString::fromLatin1(kNumbersFamily));
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), QString::fromLatin1(kSansFamily));
}

TEST(Fonts, TypeScaleSizesWeightsAndDigits) {
    uiTestApp();
    struct Row {
        const char* name;
        const QFont& font;
        int px;
        QFont::Weight weight;
        bool equalDigits;
    };
    const Row rows[] = {
        {"display",       TypeScale::display(),       44, QFont::Normal,   true },
        {"displayFine",   TypeScale::displayFine(),   22, QFont::Normal,   true },
        {"title",         TypeScale::title(),         20, QFont::DemiBold, false},
        {"headline",      TypeScale::headline(),      15, QFont::DemiBold, false},
        {"body",          TypeScale::body(),          13, QFont::Normal,   false},
        {"bodyStrong",    TypeScale::bodyStrong(),    13, QFont::DemiBold, false},
        {"callout",       TypeScale::callout(),       12, QFont::Normal,   false},
        {"caption",       TypeScale::caption(),       11, QFont::Normal,   false},
        {"captionStrong", TypeScale::captionStrong(), 11, QFont::DemiBold, false},
        {"micro",         TypeScale::micro(),         10, QFont::Medium,   false},
        {"number",        TypeScale::number(),        13, QFont::DemiBold, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Both the requested size and the matched one are compared, so a face that exists only in
        // other sizes would be noticed.
        EXPECT_EQ(row.font.pixelSize(), row.px);
        const QFontInfo info(row.font);
        EXPECT_EQ(info.pixelSize(), row.px);
        // The bundled face of that weight was found, not a synthesised or fallback one.
        EXPECT_EQ(info.weight(), row.weight);
        const auto adv = digitAdvances(row.font);
        // The list holds ten entries, so both iterators can be dereferenced.
        const auto [lo, hi] = std::minmax_element(adv.begin(), adv.end());
        if (row.equalDigits) {
            EXPECT_NEAR(*hi - *lo, 0.0, 0.02) << "digits of a numbers token differ in width";
        } else {
            // The text face keeps Inter's proportional digits (the "1" is narrow).
            EXPECT_GT(*hi - *lo, 0.5);
        }
    }
}

TEST(Fonts, ChangingReadoutKeepsItsWidthInTheNumbersFace) {
    uiTestApp();
    // Both strings have six digits and a dot in the same place, so with equal digit widths nothing
    // else can change the total.
    const QFontMetricsF numbers(TypeScale::display());
    EXPECT_DOUBLE_EQ(numbers.horizontalAdvance(QStringLiteral("104.900")),
                     numbers.horizontalAdvance(QStringLiteral("111.111")));
    // Same 44 pixels as the display token, so the difference comes from the face and not from the
    // size. Five of the six digits differ from "1" in the first string or match it in the second,
    // which adds up to more than 10 pixels.
    const QFontMetricsF text(designFont(44));
    EXPECT_GT(text.horizontalAdvance(QStringLiteral("104.900"))
                  - text.horizontalAdvance(QStringLiteral("111.111")),
              10.0);
}

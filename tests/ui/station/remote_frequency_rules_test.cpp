// SPDX-License-Identifier: MIT
// The frequency read-out's digits and typed entry, and the scope's axis.
#include "ui/station/remote_frequency_rules.h"

#include <QList>
#include <gtest/gtest.h>

namespace {

// Checks the arithmetic behind the frequency read-out and the scope with plain values, so no
// widget or station takes part. A frequency is split into digit groups, stepped by a digit's
// place, and read back from typed text; a span then turns frequencies into points for the axis,
// passband and clicks. This helper flattens one group into text and appends each digit's place to
// the caller's list.
QString digits(const std::vector<FrequencyDigit>& group, QList<int>* places) {
    QString text;
    for (const auto& d : group) {
        text += d.digit;
        places->append(d.place);
    }
    return text;
}

TEST(FrequencyGroups, DigitsCarryTheirPlaces) {
    // A place is a power of ten: 8 is the 100 MHz digit. The MHz group drops leading zeros but
    // keeps one digit, while kHz and Hz are padded to three. 7'100'004.5 rounds up to 005; NaN and
    // 1e30 read as zero.
    const struct {
        double hz;
        QString mhz, khz, hz3;
        QList<int> mhzPlaces;
    } rows[] = {
        {145'500'000,
         QStringLiteral("145"),
         QStringLiteral("500"),
         QStringLiteral("000"),
         {8, 7, 6}                                                                           },
        {999'000,      QStringLiteral("0"), QStringLiteral("999"), QStringLiteral("000"), {6}},
        {7'100'004.5,  QStringLiteral("7"), QStringLiteral("100"), QStringLiteral("005"), {6}},
        {std::nan(""), QStringLiteral("0"), QStringLiteral("000"), QStringLiteral("000"), {6}},
        {1e30,         QStringLiteral("0"), QStringLiteral("000"), QStringLiteral("000"), {6}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.hz);
        const auto g = frequencyGroups(row.hz);
        // Declared inside the loop because digits() appends and never clears.
        QList<int> mhzPlaces, khzPlaces, hzPlaces;
        EXPECT_EQ(digits(g.mhz, &mhzPlaces), row.mhz);
        EXPECT_EQ(digits(g.khz, &khzPlaces), row.khz);
        EXPECT_EQ(digits(g.hz, &hzPlaces), row.hz3);
        EXPECT_EQ(mhzPlaces, row.mhzPlaces);
        EXPECT_EQ(khzPlaces, (QList<int>{5, 4, 3}));
        EXPECT_EQ(hzPlaces, (QList<int>{2, 1, 0}));
    }
    // The place picks the step: 7 adds 10 MHz, 5 takes off 100 kHz, 0 adds 1 Hz.
    EXPECT_DOUBLE_EQ(steppedFrequency(145'500'000, 7, true), 155'500'000);
    EXPECT_DOUBLE_EQ(steppedFrequency(145'500'000, 5, false), 145'400'000);
    EXPECT_DOUBLE_EQ(steppedFrequency(145'500'000, 0, true), 145'500'001);
    EXPECT_EQ(frequencyEntryText(145'500'000), QStringLiteral("145.5000"));
}

TEST(TypedFrequency, UnitsAndRejections) {
    // A bare number is in MHz, so "7100" means 7.1 GHz. A comma works as the decimal point, and
    // units ignore case and surrounding spaces.
    const struct {
        QString text;
        std::optional<double> hz;
    } rows[] = {
        {QStringLiteral("145.5"),       145'500'000.0  },
        {QStringLiteral("145,5"),       145'500'000.0  },
        {QStringLiteral("7100k"),       7'100'000.0    },
        {QStringLiteral("7100 kHz"),    7'100'000.0    },
        {QStringLiteral("1.09G"),       1'090'000'000.0},
        {QStringLiteral(" 118.1 mhz "), 118'100'000.0  },
        {QStringLiteral("7100"),        7'100'000'000.0},
        {QStringLiteral("145.5x"),      std::nullopt   },
        {QStringLiteral("abc"),         std::nullopt   },
        {QString(),                     std::nullopt   },
        {QStringLiteral("k"),           std::nullopt   },
        {QStringLiteral("inf"),         std::nullopt   },
        {QStringLiteral("nan"),         std::nullopt   },
        {QStringLiteral("1e30"),        std::nullopt   },
        {QStringLiteral("-5"),          std::nullopt   },
 // The station's field knows no bare hertz unit.
        {QStringLiteral("145.5 hz"),    std::nullopt   },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text.toStdString());
        const auto hz = typedFrequency(row.text);
        // Must stop the test on a mismatch, since the comparison below dereferences both
        // optionals.
        ASSERT_EQ(hz.has_value(), row.hz.has_value());
        if (hz) {
            EXPECT_NEAR(*hz, *row.hz, 1e-3);
        }
    }
}

TEST(ScopeRules, AxisPassbandAndClickForWideFm) {
    // 98.1 MHz wide FM, capture centred on 98.6 MHz at 2.4 MS/s.
    const auto span = scopeSpan(98.6e6, 2.4e6, 98.1e6, 1000);
    // The edges lie half the sample rate from the capture centre: 98.6 - 1.2 = 97.4 MHz.
    const auto axis = scopeAxis(span);
    EXPECT_EQ(axis.left, QStringLiteral("97.400 MHz"));
    EXPECT_EQ(axis.centre, QStringLiteral("98.600 MHz"));
    EXPECT_EQ(axis.right, QStringLiteral("99.800 MHz"));
    // Wide FM is symmetric: 90 kHz either side of the tuned frequency.
    const auto band = passband(98.1e6, 180e3, DemodMode::wfm);
    EXPECT_DOUBLE_EQ(band.low, 98.01e6);
    EXPECT_DOUBLE_EQ(band.high, 98.19e6);
    EXPECT_NEAR(snapToStep(span.hzAt(500), DemodMode::wfm), 98.6e6, 1e-3);

    // No status yet: centred on the requested frequency.
    EXPECT_DOUBLE_EQ(scopeSpan(0, 2.4e6, 145.5e6, 100).left, 144.3e6);
}

TEST(ScopeRules, SidebandsNarrowBandsWindowAndReadout) {
    const auto span = scopeSpan(7.1e6, 2.4e6, 7.1e6, 2400);  // 1 pt per kHz
    // The span starts at 5.9 MHz, which puts 7.1 MHz at x = 1200. The upper sideband begins there
    // and the lower one ends there.
    const auto usb = passbandRect(span, passband(7.1e6, 2'800, DemodMode::usb));
    EXPECT_DOUBLE_EQ(usb.x, 1200);
    EXPECT_NEAR(usb.width, 2.8, 1e-9);
    const auto lsb = passbandRect(span, passband(7.1e6, 2'800, DemodMode::lsb));
    EXPECT_NEAR(lsb.x + lsb.width, 1200, 1e-9);
    // 500 Hz would be half a point wide here; the rectangle is widened to 2 points.
    const auto narrow = passbandRect(span, passband(7.1e6, 500, DemodMode::am));
    EXPECT_DOUBLE_EQ(narrow.width, 2);
    EXPECT_DOUBLE_EQ(snapToStep(7'100'260, DemodMode::usb), 7'100'500);
    EXPECT_DOUBLE_EQ(snapToStep(7'100'240, DemodMode::lsb), 7'100'000);

    // The bottom is a multiple of ten with at least 10 dB below the level: -97.3 gives -110, and
    // exactly -110 gives -120.
    EXPECT_DOUBLE_EQ(levelWindow(-97.3).bottom, -110);
    EXPECT_DOUBLE_EQ(levelWindow(-97.3).top, -40);
    EXPECT_DOUBLE_EQ(levelWindow(-110).bottom, -120);
    EXPECT_DOUBLE_EQ(readoutX(10, 800), 16);
    EXPECT_DOUBLE_EQ(readoutX(790, 800), 690);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "core/common/number_text.h"

#include <clocale>
#include <cmath>
#include <limits>

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Runs the whole file under a German locale (comma as decimal separator), as a user's machine
// would be, so every formatting test also proves locale independence. The set-up script
// generates de_DE.UTF-8; without it the tests still run under "C".
class GermanLocale : public ::testing::Environment {
public:
    // googletest calls this before the first test, not before each one. There is no TearDown, so
    // the locale stays set from then on.
    void SetUp() override {
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }
};
// The initialiser is there for its side effect: it registers the environment before main runs, and
// an environment has to be registered before RUN_ALL_TESTS. googletest takes ownership of the
// object, so nothing here deletes it.
const auto* const kLocale = ::testing::AddGlobalTestEnvironment(new GermanLocale);

}  // namespace

TEST(NumberText, FormatsLikeCPrintf) {
    // The kind also decides what precision means: digits after the point for kFixed, significant
    // digits for kGeneral, and nothing for kShortest, whose rows carry 0.
    enum Kind { kFixed, kGeneral, kShortest };
    struct Row {
        const char* name;
        Kind kind;
        double value;
        int precision;
        const char* expected;
    };
    // The rounding rows depend on the exact binary value. 0.125 and 104.5 are stored exactly, so
    // they are true ties and go to the even digit: 0.12 and 104. 2.675 is stored slightly below
    // its decimal text and gives 2.67, while -0.05 is stored slightly further from zero and gives
    // -0.1. 12,000,000 has exponent 7, which is not below its precision of 2, so the general form
    // switches to 1.2e+07.
    const Row rows[] = {
        {"fixed_one_decimal",              kFixed,    100.6,         1, "100.6"    },
        {"fixed_rounds_binary_value",      kFixed,    0.125,         2, "0.12"     },
        {"fixed_below_half_in_binary",     kFixed,    2.675,         2, "2.67"     },
        {"fixed_zero_decimals",            kFixed,    104.5,         0, "104"      },
        {"fixed_negative",                 kFixed,    -0.05,         1, "-0.1"     },
        {"general_two_digits_matches_c",   kGeneral,  1.25,          2, "1.2"      },
        {"general_strips_zeros",           kGeneral,  2.4,           6, "2.4"      },
        {"general_exponent",               kGeneral,  12'000'000.0,  2, "1.2e+07"  },
        {"shortest_integral_has_no_point", kShortest, 104'900'000.0, 0, "104900000"},
        {"shortest_fraction",              kShortest, 0.6,           0, "0.6"      },
        {"shortest_negative_integral",     kShortest, -1.0,          0, "-1"       },
        {"shortest_tiny",                  kShortest, 1e-7,          0, "1e-07"    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string text = row.kind == kFixed     ? fixedChars(row.value, row.precision)
                                 : row.kind == kGeneral ? generalChars(row.value, row.precision)
                                                        : shortestChars(row.value);
        EXPECT_EQ(text, row.expected);
    }
    EXPECT_EQ(formatFixed(100.6, 1) + QStringLiteral(" MHz"), QStringLiteral("100.6 MHz"));
}

TEST(NumberText, ParsesSignedFiniteNumbersOnly) {
    struct Row {
        const char* text;
        std::optional<double> expected;
    };
    // The whole text must be one number: a space at either end, trailing letters or a second point
    // refuse it. One leading plus is accepted, but no second sign after it. 1e400 is beyond the
    // largest double and is refused instead of becoming infinity.
    const Row rows[] = {
        {"100.6",     100.6       },
        {"+1.5",      1.5         },
        {"-2",        -2.0        },
        {".5",        0.5         },
        {"1e6",       1e6         },
        {"1E-3",      1e-3        },
        {"0",         0.0         },
        {"",          std::nullopt},
        {"+",         std::nullopt},
        {"-",         std::nullopt},
        {"+-1",       std::nullopt},
        {"++1",       std::nullopt},
        {"inf",       std::nullopt},
        {"+inf",      std::nullopt},
        {"-infinity", std::nullopt},
        {"nan",       std::nullopt},
        {"1e400",     std::nullopt},
        {"100,6",     std::nullopt},
        {" 1",        std::nullopt},
        {"1 ",        std::nullopt},
        {"0x10",      std::nullopt},
        {"1.2.3",     std::nullopt},
        {"12abc",     std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // Comparing optionals covers both outcomes in one line, since an empty one equals only
        // another empty one. The two overloads must agree on every row.
        EXPECT_EQ(parseNumber(std::string_view(row.text)), row.expected);
        EXPECT_EQ(parseNumber(QString::fromLatin1(row.text)), row.expected);
    }
    // Unicode counts these as decimal digits, so a parser that relied on that property would read
    // 12.
    EXPECT_EQ(parseNumber(QStringLiteral("１２")), std::nullopt);  // full-width digits
    // A value outside the bounds is refused, not clamped to the nearer one. The bounds themselves
    // are allowed, as 2e9 shows.
    EXPECT_EQ(parseNumber(std::string_view("1e30"), 0.0, 2e9), std::nullopt);
    EXPECT_EQ(parseNumber(std::string_view("-5"), 0.0, 2e9), std::nullopt);
    EXPECT_EQ(parseNumber(QStringLiteral("2e9"), 0.0, 2e9), 2e9);
}

TEST(NumberText, ParsesIntegersInRange) {
    EXPECT_EQ(parseInteger("+42"), 42);
    EXPECT_EQ(parseInteger("-42"), -42);
    // One more than the largest 64-bit signed integer: it must be refused, not wrapped round to a
    // negative number.
    EXPECT_EQ(parseInteger("9223372036854775808"), std::nullopt);
    EXPECT_EQ(parseInteger("4.2"), std::nullopt);
    EXPECT_EQ(parseInteger("16", 0, 15), std::nullopt);
    EXPECT_EQ(parseInteger("", 0, 15), std::nullopt);
}

TEST(NumberText, RoundsWithoutUndefinedConversions) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Halves go away from zero here, unlike the ties to even in the formatting test.
    EXPECT_EQ(roundToInt64(2.5), 3);
    EXPECT_EQ(roundToInt64(-2.5), -3);
    // Converting NaN, an infinity or an out-of-range double to an integer is undefined in C++, so
    // such values have to come back empty.
    EXPECT_EQ(roundToInt64(nan), std::nullopt);
    EXPECT_EQ(roundToInt64(inf), std::nullopt);
    EXPECT_EQ(roundToInt64(1e30), std::nullopt);
    // -2^63 is exact as a double and is the lowest 64-bit integer, so the lower limit itself must
    // pass.
    EXPECT_EQ(roundToInt64(-9223372036854775808.0), INT64_MIN);
    // The clamped form always has an answer: values too large or infinite stop at the nearer
    // bound, and the last argument is returned for NaN, which has no nearer bound.
    EXPECT_EQ(roundClamped(1e30, -10, 10, 0), 10);
    EXPECT_EQ(roundClamped(-inf, -10, 10, 0), -10);
    EXPECT_EQ(roundClamped(nan, -10, 10, 7), 7);
    EXPECT_EQ(roundClamped(-3.5, -10, 10, 0), -4);
}

// SPDX-License-Identifier: MIT
#include "core/share/maidenhead.h"

#include <random>

#include <gtest/gtest.h>

namespace {

// Checks the conversions between positions and grid squares of 4, 6 or 8 characters: tidying typed
// text, finding the square of a position, and finding the centre of a square. Tables pin the
// accepted alphabet, the clamping at the edges of the world and the arithmetic of the centre. A
// last test runs the conversions against each other on random squares, so a change to one that the
// other does not share shows up there.
TEST(Maidenhead, NormaliseTable) {
    struct Row {
        const char* text;
        const char* canonical;  // nullptr: not a square
    };
    const Row rows[] = {
        {"jf96",             "JF96"    },
        {"jf96FC",           "JF96fc"  },
        {"JF96fc12",         "JF96fc12"},
        {"  jf96fc\t",       "JF96fc"  },
        {"\u00a0JF96\u2003", "JF96"    }, // no-break and em spaces are blanks too
        {"AA00",             "AA00"    },
        {"RR99xx99",         "RR99xx99"},
        {"JS96",             nullptr   }, // S lies beyond R
        {"JF96fy",           nullptr   }, // y lies beyond x
        {"JF9",              nullptr   },
        {"JF96f",            nullptr   },
        {"JF96fc1",          nullptr   },
        {"JF9A",             nullptr   },
        {"JF96fcab",         nullptr   },
        {"",                 nullptr   },
        {"JF96\n",           nullptr   }, // a line break is not trimmed
        {"\nJF96",           nullptr   },
        {"JF 96",            nullptr   },
        {"ＪＦ96",         nullptr   }, // full-width letters are not A..R
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        // The rows hold characters beyond Latin-1, such as the em space and the full-width
        // letters, so the text must be read as UTF-8 for them to reach normalise() as single
        // characters.
        const auto got = Maidenhead::normalise(QString::fromUtf8(row.text));
        if (row.canonical) {
            ASSERT_TRUE(got.has_value());
            EXPECT_EQ(got->toStdString(), row.canonical);
        } else {
            EXPECT_FALSE(got.has_value()) << got->toStdString();
        }
    }
}

TEST(Maidenhead, LocatorTable) {
    struct Row {
        double lat, lon;
        int precision;
        const char* square;
    };
    // Longitude comes first in each pair. For -33.896, 18.458: 198.458 degrees from the west edge
    // is 9 fields of 20 (J), 9 squares of 2 and 5 twelfths (f); 56.104 from the south is 5 fields
    // of 10 (F), 6 squares of 1 and 2 twenty-fourths (c). Position 90, 180 would fall one step
    // past R, so it is held in the last square, and an odd precision drops to the even one below.
    const Row rows[] = {
        {0,       0,      4,  "JJ00"    },
        {0,       0,      6,  "JJ00aa"  },
        {0,       0,      8,  "JJ00aa00"},
        {-33.896, 18.458, 6,  "JF96fc"  },
        {51.5,    -0.12,  6,  "IO91wm"  },
        {90,      180,    4,  "RR99"    },
        {90,      180,    6,  "RR99xx"  },
        {90,      180,    8,  "RR99xx99"},
        {-90,     -180,   4,  "AA00"    },
        {-95,     -200,   6,  "AA00aa"  }, // beyond the south-west corner
        {120,     500,    4,  "RR99"    },
        {0,       0,      5,  "JJ00"    },
        {0,       0,      7,  "JJ00aa"  },
        {0,       0,      10, "JJ00aa00"},
        {NAN,     NAN,    6,  "AA00aa"  }, // never an integer conversion of NaN
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.square);
        EXPECT_EQ(Maidenhead::locator(row.lat, row.lon, row.precision).toStdString(), row.square);
    }
}

TEST(Maidenhead, CentreTable) {
    struct Row {
        const char* square;
        double lat, lon;
    };
    // The corner of the square plus half its size. In JF96fc, c adds 2/24 degree of latitude and f
    // adds 5/12 of longitude; the halves are 1/48 and 1/24.
    const Row rows[] = {
        {"JF96",     -33.5,                           19.0                    },
        {"JF96fc",   -33.0 - 1 + 2.0 / 24 + 1.0 / 48, 18 + 5.0 / 12 + 1.0 / 24},
        {"jf96fc",   -33.0 - 1 + 2.0 / 24 + 1.0 / 48, 18 + 5.0 / 12 + 1.0 / 24},
        {"AA00",     -89.5,                           -179.0                  },
        {"JJ00aa00", -90 + 90 + 1.0 / 480,            1.0 / 240               },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.square);
        const auto c = Maidenhead::centre(QString::fromLatin1(row.square));
        ASSERT_TRUE(c.has_value());
        EXPECT_NEAR(c->lat, row.lat, 1e-9);
        EXPECT_NEAR(c->lon, row.lon, 1e-9);
    }
    // The same centre as plain decimals, which does not lean on the sums in the table.
    const auto cape = Maidenhead::centre(QStringLiteral("JF96fc"));
    EXPECT_NEAR(cape->lat, -33.8958, 1e-4);
    EXPECT_NEAR(cape->lon, 18.4583, 1e-4);
    EXPECT_FALSE(Maidenhead::centre(QStringLiteral("JF96f")).has_value());
}

// Every square's centre lies inside it, so locating the centre gives the square back.
TEST(Maidenhead, LocatorOfCentreGivesTheSquareBack) {
    // A fixed seed, so a failing square turns up again on the next run.
    std::mt19937 random(20240514);
    const auto pick = [&](char first, int count) {
        return QChar(static_cast<char16_t>(
            first + std::uniform_int_distribution<int>(0, count - 1)(random)));
    };
    for (int i = 0; i < 20000; ++i) {
        QString square;
        square += pick('A', 18);
        square += pick('A', 18);
        square += pick('0', 10);
        square += pick('0', 10);
        // Lengths go round 4, 6, 8, and are passed on as the precision when locating the centre.
        const int length = 4 + 2 * (i % 3);
        if (length >= 6) {
            square += pick('a', 24);
            square += pick('a', 24);
        }
        if (length == 8) {
            square += pick('0', 10);
            square += pick('0', 10);
        }
        const auto c = Maidenhead::centre(square);
        ASSERT_TRUE(c.has_value()) << square.toStdString();
        ASSERT_EQ(Maidenhead::locator(c->lat, c->lon, length), square);
    }
}

}  // namespace

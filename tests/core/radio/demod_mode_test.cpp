// SPDX-License-Identifier: MIT
#include "core/radio/demod_mode.h"

#include <unordered_set>

#include <gtest/gtest.h>

// Pins down what callers may rely on in DemodMode: the exact text of its raw values, the numbers
// behind its cases, its per-mode bandwidth data and its hashing. The tests share no state, so
// their order does not matter. Three of them loop over allCases(), so a new mode enters those
// loops by itself, while the literal 5u in two of them must be raised by hand.
TEST(DemodMode, RawValuesAreExactAndCaseSensitive) {
    struct Row {
        const char* text;
        std::optional<DemodMode> mode;
    };
    const Row rows[] = {
        {"WFM",   DemodMode::wfm},
        {"NFM",   DemodMode::nfm},
        {"AM",    DemodMode::am },
        {"USB",   DemodMode::usb},
        {"LSB",   DemodMode::lsb},
        {"wfm",   std::nullopt  },
        {"FM",    std::nullopt  },
        {"",      std::nullopt  },
        {"AM ",   std::nullopt  },
        {"Usb",   std::nullopt  },
        {"WFM\0", DemodMode::wfm},
    };
    // The "WFM\0" row expects wfm because text is a const char*: both conversions below stop at
    // the first NUL and see three characters.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(DemodMode::fromRawValue(std::string_view(row.text)), row.mode);
        EXPECT_EQ(DemodMode::fromRawValue(QString::fromUtf8(row.text)), row.mode);
        if (row.mode) {
            EXPECT_EQ(row.mode->rawValue(), QString::fromUtf8(row.text));
            EXPECT_EQ(row.mode->id(), row.mode->rawValue());
        }
    }
}

TEST(DemodMode, CasesKeepTheKernelOrder) {
    const auto all = DemodMode::allCases();
    ASSERT_EQ(all.size(), 5u);
    for (size_t i = 0; i < all.size(); ++i) {
        // A case's position in allCases() must equal its c() value, so cases cannot be reordered
        // or inserted in the middle.
        EXPECT_EQ(all[i].c(), static_cast<int>(i));
    }
    EXPECT_EQ(DemodMode(DemodMode::wfm).c(), 0);
    EXPECT_EQ(DemodMode(DemodMode::lsb).c(), 4);
    EXPECT_EQ(DemodMode().rawValue(), QStringLiteral("WFM"));
}

TEST(DemodMode, DefaultBandwidthLiesInItsRange) {
    for (DemodMode mode : DemodMode::allCases()) {
        SCOPED_TRACE(mode.rawCString());
        EXPECT_TRUE(mode.bandwidthRange().contains(mode.defaultBandwidth()));
        EXPECT_FALSE(mode.friendlyName().isEmpty());
        EXPECT_TRUE(mode.explanation().endsWith(QLatin1Char('.')));
    }
    EXPECT_EQ(DemodMode(DemodMode::nfm).friendlyName(), QStringLiteral("Voice FM"));
    EXPECT_EQ(DemodMode(DemodMode::usb).defaultBandwidth(), 2800.0);
    EXPECT_EQ(DemodMode(DemodMode::wfm).bandwidthRange(), (ClosedRange{120'000.0, 220'000.0}));
}

TEST(DemodMode, HashesApartAndEqualByCase) {
    std::unordered_set<DemodMode> set;
    for (DemodMode mode : DemodMode::allCases()) {
        set.insert(mode);
        // Inserts an equal value built by another route, so ten insertions leave five entries only
        // if equality and hash agree.
        set.insert(*DemodMode::fromRawValue(mode.rawValue()));
    }
    EXPECT_EQ(set.size(), 5u);
    EXPECT_EQ(qHash(DemodMode(DemodMode::am)),
              qHash(*DemodMode::fromRawValue(std::string_view("AM"))));
}

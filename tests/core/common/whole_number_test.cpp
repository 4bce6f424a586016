// SPDX-License-Identifier: MIT
#include "core/common/whole_number.h"

#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

namespace {

// NaN compares false with every bound, so a range check written as two rejections would let it
// through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

TEST(WholeNumber, TruncatesWhatFitsAndRefusesTheRest) {
    struct Case {
        double value;
        std::optional<std::int64_t> signed64;
        std::optional<std::uint64_t> unsigned64;
        std::optional<std::int32_t> signed32;
    };
    // Conversion cuts toward zero before the range counts: -0.9 becomes 0 and fits an unsigned
    // type, while -1.0 does not. A double holds 53 significant bits, so the literal
    // 9223372036854775807.0 is really 2^63, one more than int64 can hold. A check against the
    // maximum converted to double would round the same way and accept it. The largest double below
    // 2^64 is 2^64 - 2048, the last one uint64 takes.
    const Case cases[] = {
        {104'900'000.7,          104'900'000,                              104'900'000u,          104'900'000 },
        {-0.9,                   0,                                        0u,                    0           },
        {-1.0,                   -1,                                       std::nullopt,          -1          },
        {9223372036854775807.0,  std::nullopt,                             9223372036854775808u,  std::nullopt}, // 2^63
        {-9223372036854775808.0, std::numeric_limits<std::int64_t>::min(), std::nullopt,
         std::nullopt                                                                                         },
        {18446744073709549568.0, std::nullopt,                             18446744073709549568u, std::nullopt}, // below 2^64
        {18446744073709551616.0, std::nullopt,                             std::nullopt,          std::nullopt}, // 2^64
        {2147483647.9,           2147483647,                               2147483647u,           2147483647  },
        {2147483648.0,           2147483648,                               2147483648u,           std::nullopt},
        {-2147483649.0,          -2147483649,                              std::nullopt,          std::nullopt},
        {1e300,                  std::nullopt,                             std::nullopt,          std::nullopt},
        {kInf,                   std::nullopt,                             std::nullopt,          std::nullopt},
        {-kInf,                  std::nullopt,                             std::nullopt,          std::nullopt},
        {kNaN,                   std::nullopt,                             std::nullopt,          std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // Comparing optionals keeps a refusal apart from a real zero: an empty result does not
        // equal 0.
        EXPECT_EQ(wholeNumber<std::int64_t>(c.value), c.signed64);
        EXPECT_EQ(wholeNumber<std::uint64_t>(c.value), c.unsigned64);
        EXPECT_EQ(wholeNumber<std::int32_t>(c.value), c.signed32);
    }
}

TEST(WholeNumber, SaturatesAtTheEndsAndTurnsNaNIntoZero) {
    // The saturating form has no way to refuse, so what lies outside the range goes to the nearer
    // end: -5 to 0, 1e300 to the maximum, minus infinity to the minimum. Values inside are cut as
    // above, 42.9 to 42.
    EXPECT_EQ(saturatedWholeNumber<std::uint64_t>(-5.0), 0u);
    EXPECT_EQ(saturatedWholeNumber<std::uint64_t>(1e300),
              std::numeric_limits<std::uint64_t>::max());
    // NaN lies nearer to neither end, so zero is a choice of its own, not the lower bound.
    EXPECT_EQ(saturatedWholeNumber<std::uint64_t>(kNaN), 0u);
    EXPECT_EQ(saturatedWholeNumber<std::int32_t>(-kInf), std::numeric_limits<std::int32_t>::min());
    EXPECT_EQ(saturatedWholeNumber<std::int32_t>(42.9), 42);
}

}  // namespace

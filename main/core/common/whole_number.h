// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <concepts>
#include <limits>
#include <optional>

// Doubles become the integers a driver, a peer or a file takes only through these two functions.
// Casting NaN or a value outside the integer's range is undefined behaviour, and both happen with
// numbers read from settings, typed by the user or sent by a peer.

// The value truncated toward zero, or none when it is NaN or its whole part does not fit `Int`.
template <std::integral Int>
std::optional<Int> wholeNumber(double value) {
    const double whole = std::trunc(value);
    // Both bounds are exact doubles for every integer width: the lowest value is 0 or -2^(n-1),
    // and the bound above is 2^n or 2^(n-1), one past the largest value. NaN fails both tests.
    constexpr double lowest = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double pastHighest =
        2.0 * static_cast<double>(std::numeric_limits<Int>::max() / 2 + 1);
    if (!(whole >= lowest && whole < pastHighest)) {
        return std::nullopt;
    }
    return static_cast<Int>(whole);
}

// The value truncated toward zero and held within `Int`'s range; NaN becomes 0.
template <std::integral Int>
Int saturatedWholeNumber(double value) {
    if (const std::optional<Int> whole = wholeNumber<Int>(value)) {
        return *whole;
    }
    if (std::isnan(value)) {
        return 0;
    }
    return value < 0 ? std::numeric_limits<Int>::min() : std::numeric_limits<Int>::max();
}

// SPDX-License-Identifier: MIT
#include "ui/shell/window_size_rules.h"

#include <algorithm>

namespace WindowSize {

namespace {

// Checks a saved window size and fits it to the screen; fromSaved()'s result is what opening()
// expects.
constexpr std::int64_t kLargest = 100'000;

bool usable(std::optional<std::int64_t> side) {
    return side && *side > 0 && *side <= kLargest;
}

}  // namespace

std::optional<QSize> fromSaved(std::optional<std::int64_t> width,
                               std::optional<std::int64_t> height) {
    if (!usable(width) || !usable(height)) {
        return std::nullopt;
    }
    // The casts lose nothing, as usable() has capped both sides at 100,000.
    return QSize(static_cast<int>(*width), static_cast<int>(*height));
}

QSize opening(std::optional<QSize> saved, QSize available, QSize minimum) {
    if (!saved) {
        return kStandard;
    }
    QSize size = *saved;
    if (available.isValid() && !available.isEmpty()) {
        size = size.boundedTo(available);
    }
    // Comes last so that the minimum wins over the screen: 1600 wide on a 1366 screen gives 1366,
    // but 800 under a 900 minimum gives 900.
    return size.expandedTo(minimum);
}

}  // namespace WindowSize

// SPDX-License-Identifier: MIT
#include "ui/design/tokens.h"

#include <bit>
#include <cstdint>

#include <QHashFunctions>

// Turns a length in points back into a tile size by comparing it with each size's raw value, and
// hashes sizes by that value.
std::optional<TileSize> tileSizeFromRawValue(double points) {
    for (TileSize size : {TileSize::Inline, TileSize::Regular, TileSize::Large}) {
        if (points == rawValue(size)) {
            return size;
        }
    }
    return std::nullopt;
}

size_t qHash(TileSize size, size_t seed) noexcept {
    return ::qHash(std::bit_cast<std::uint64_t>(rawValue(size)), seed);
}

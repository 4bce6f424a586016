// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QtGlobal>

// Spacing, radius, tile-size tokens. Lengths are points, which Qt treats as device-independent
// pixels: one point is one logical pixel at any device-pixel ratio.
namespace Space {
inline constexpr double xxs = 4;
inline constexpr double xs = 8;  // also FlowRow's default item and line spacing
inline constexpr double s = 12;  // the most used spacing
inline constexpr double m = 16;  // also SplitColumns' default column spacing
inline constexpr double l = 24;
inline constexpr double xl = 32;
}  // namespace Space

namespace Radius {
inline constexpr double small = 6;    // swatches, band strips, thumbnails, heat-map cells, rows
inline constexpr double medium = 10;  // cards and panels
inline constexpr double large = 16;
}  // namespace Radius

// Hairline width of card, chip and button borders, drawn inside the shape's edge.
inline constexpr double kHairline = 0.5;

// Side of the square an IconTile occupies.
enum class TileSize { Inline, Regular, Large };

constexpr double rawValue(TileSize size) {
    switch (size) {
        case TileSize::Inline:
            return 20;
        case TileSize::Regular:
            return 28;
        case TileSize::Large:
            return 36;
    }
    return 28;
}

// Only exactly 20, 28 or 36 name a tile size; anything else (values in between, NaN) is none.
std::optional<TileSize> tileSizeFromRawValue(double points);

// Hashes the raw value's 64-bit pattern, so equal sizes hash alike.
size_t qHash(TileSize size, size_t seed = 0) noexcept;

// SPDX-License-Identifier: MIT
#pragma once

// The map's base layer: coastlines, islands, lakes and borders from the Micro World Data Bank II
// (public domain), as its PNT files give them, packed into a compact form that the program
// carries compiled in, and unpacked into map points when the map is first shown.
//
// PNT: records of three little-endian int16 (code, latitude, longitude; angles in arc-minutes).
// A code above 5 starts a new line; 1 to 5 continue it (the code ranks the detail).
//
// Packed form, all little-endian: "SXBM", version byte 1, three zero bytes, line count (u32),
// point count (u32); then per line: kind (u8), its point count (u32), its bounding box in
// arc-minutes (int16 south, north, west, east), and its points as zigzag varint pairs (latitude,
// longitude), the first from (0, 0) and each further one from the point before.

#include <cstdint>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "ui/aircraft/map_projection_rules.h"

namespace basemap {

enum class Kind : uint8_t { coast = 0, island = 1, lake = 2, border = 3 };
inline constexpr int kKindCount = 4;
inline constexpr int kMaxLatMinutes = 90 * 60;
inline constexpr int kMaxLonMinutes = 180 * 60;

// One line in arc-minutes, as read from a PNT file.
struct RawLine {
    Kind kind = Kind::coast;
    std::vector<int16_t> lat;
    std::vector<int16_t> lon;
};

// Reads a PNT file. Lines of fewer than two points are dropped. Returns none with `error` set
// when the size is not whole records, a record lies outside ±90° / ±180°, or the first record
// does not start a line.
std::optional<std::vector<RawLine>> readPnt(const QByteArray& data, Kind kind, QString* error);
// Counts the records of a PNT file and the lines they start (for checks and reports).
struct PntCounts {
    size_t records = 0;
    size_t lines = 0;
};
PntCounts countPnt(const QByteArray& data);

QByteArray pack(const std::vector<RawLine>& lines);

// One line of the unpacked base map: its points are points[first, first + count).
struct Line {
    Kind kind = Kind::coast;
    mapgeo::WorldRect bounds;
    uint32_t first = 0;
    uint32_t count = 0;
};

struct BaseMap {
    std::vector<Line> lines;
    std::vector<mapgeo::WorldPoint> points;
    bool empty() const { return lines.empty(); }
};

// Unpacks the packed form, checking its magic, every count against the data's size, every point
// against ±90° / ±180° and its line's bounding box. Damaged data gives none and `error` says why;
// it never reads outside `data`.
std::optional<BaseMap> unpack(const QByteArray& data, QString* error);

}  // namespace basemap

// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_basemap_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace basemap {

namespace {

// The first four bytes of a packed map, compared by unpack before it looks at anything else.
constexpr char kMagic[4] = {'S', 'X', 'B', 'M'};
constexpr uint8_t kVersion = 1;
// Magic (4), version (1), three zero bytes, line count (4) and point count (4). pack writes these
// in sequence while unpack reads the counts at fixed offsets 8 and 12, so the two must change
// together.
constexpr size_t kHeaderSize = 16;
// Kind byte, u32 point count and four int16 bounds: 13 bytes before a line's first varint.
constexpr size_t kLineHeaderSize = 1 + 4 + 8;
// Far above the real data (about 160,000 points) and small enough that a damaged count cannot
// make the reader reserve gigabytes.
constexpr uint32_t kMaxPoints = 4'000'000;

// Built byte by byte, so neither the host's byte order nor the pointer's alignment matters. Going
// through uint8_t stops a negative char from spreading its sign into the high bits; FF FF gives
// 0xFFFF, which becomes -1.
int16_t readI16(const char* p) {
    uint16_t v =
        static_cast<uint8_t>(p[0]) | static_cast<uint16_t>(static_cast<uint8_t>(p[1]) << 8);
    return static_cast<int16_t>(v);
}

uint32_t readU32(const char* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
        v = (v << 8) | static_cast<uint8_t>(p[i]);
    }
    return v;
}

void putU32(QByteArray& out, uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
    }
}

void putI16(QByteArray& out, int16_t v) {
    const auto u = static_cast<uint16_t>(v);
    out.append(static_cast<char>(u & 0xFF));
    out.append(static_cast<char>(u >> 8));
}

// Zigzag folds the sign into the lowest bit, so small steps in either direction stay short: 0, -1,
// 1 become 0, 1, 2. The result goes out seven bits at a time, lowest first, with the top bit set
// on every byte but the last. For example, -65 becomes 129 and is written as 81 01.
void putVarint(QByteArray& out, int32_t v) {
    uint32_t z = (static_cast<uint32_t>(v) << 1) ^ static_cast<uint32_t>(v >> 31);
    while (z >= 0x80) {
        out.append(static_cast<char>((z & 0x7F) | 0x80));
        z >>= 7;
    }
    out.append(static_cast<char>(z));
}

// A zigzag varint of at most three bytes (deltas stay within ±21,600 arc-minutes).
bool readVarint(const char*& p, const char* end, int32_t* value) {
    uint32_t z = 0;
    for (int shift = 0; shift < 21; shift += 7) {
        if (p == end) {
            return false;
        }
        const auto byte = static_cast<uint8_t>(*p++);
        z |= static_cast<uint32_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            *value = static_cast<int32_t>(z >> 1) ^ -static_cast<int32_t>(z & 1);
            return true;
        }
    }
    // The third byte still asked for another. The widest step, 21,600, is 43,200 after zigzag and
    // fits in the 21 bits read, so pack never writes a longer one for points in range. The
    // caller's position has already moved on failure.
    return false;
}

bool inRange(int lat, int lon) {
    return std::abs(lat) <= kMaxLatMinutes && std::abs(lon) <= kMaxLonMinutes;
}

// Web Mercator y of every whole arc-minute of latitude: one projection per distinct latitude
// instead of one per point keeps unpacking well under the time of a frame.
const std::vector<double>& latitudeTable() {
    // Built once, on the first call. It has 10,801 entries indexed by minutes + kMaxLatMinutes: 0
    // is 90° S, 5400 the equator and 10800 is 90° N.
    static const std::vector<double> table = [] {
        std::vector<double> t(2 * kMaxLatMinutes + 1);
        for (int m = -kMaxLatMinutes; m <= kMaxLatMinutes; ++m) {
            t[static_cast<size_t>(m + kMaxLatMinutes)] = mapgeo::project(m / 60.0, 0).y;
        }
        return t;
    }();
    return table;
}

// Not wrapped: 180° E is the world's right edge, so a line's box stays ordered.
double worldX(int lonMinutes) {
    return (lonMinutes / 60.0 + 180.0) / 360.0 * mapgeo::kWorldSize;
}

// `error` may be null when the caller does not want the reason.
bool fail(QString* error, const QString& why) {
    if (error != nullptr) {
        *error = why;
    }
    return false;
}

}  // namespace

// Counts without validating: bytes after the last whole record are ignored, and a line of a single
// point is counted although readPnt drops it, so the two can differ.
PntCounts countPnt(const QByteArray& data) {
    PntCounts counts;
    counts.records = static_cast<size_t>(data.size()) / 6;
    for (size_t i = 0; i < counts.records; ++i) {
        if (readI16(data.constData() + i * 6) > 5) {
            ++counts.lines;
        }
    }
    return counts;
}

std::optional<std::vector<RawLine>> readPnt(const QByteArray& data, Kind kind, QString* error) {
    if (data.size() % 6 != 0) {
        fail(error, QStringLiteral("not whole 6-byte records"));
        return std::nullopt;
    }
    std::vector<RawLine> lines;
    const size_t records = static_cast<size_t>(data.size()) / 6;
    for (size_t i = 0; i < records; ++i) {
        const char* r = data.constData() + i * 6;
        const int code = readI16(r);
        const int lat = readI16(r + 2);
        const int lon = readI16(r + 4);
        if (!inRange(lat, lon)) {
            fail(error, QStringLiteral("record %1 lies outside the globe").arg(i));
            return std::nullopt;
        }
        if (code > 5) {
            // A new start closes the line before it, which is dropped if it has only one point.
            // The push that follows means lines.back() is valid again below.
            if (!lines.empty() && lines.back().lat.size() < 2) {
                lines.pop_back();
            }
            lines.push_back(RawLine{kind, {}, {}});
        } else if (lines.empty()) {
            fail(error, QStringLiteral("the first record does not start a line"));
            return std::nullopt;
        }
        // The record that starts a line is also its first point, so this runs for both kinds of
        // record.
        lines.back().lat.push_back(static_cast<int16_t>(lat));
        lines.back().lon.push_back(static_cast<int16_t>(lon));
    }
    // The last line has no following start to close it, so its length is checked here.
    if (!lines.empty() && lines.back().lat.size() < 2) {
        lines.pop_back();
    }
    return lines;
}

// Each line needs at least one point, since the bounds are read through the iterators
// minmax_element returns, and as many longitudes as latitudes. unpack is stricter: it refuses
// lines under two points and totals above kMaxPoints.
QByteArray pack(const std::vector<RawLine>& lines) {
    size_t total = 0;
    for (const RawLine& line : lines) {
        total += line.lat.size();
    }
    QByteArray out;
    out.append(kMagic, 4);
    out.append(static_cast<char>(kVersion));
    out.append(3, '\0');
    putU32(out, static_cast<uint32_t>(lines.size()));
    putU32(out, static_cast<uint32_t>(total));
    for (const RawLine& line : lines) {
        out.append(static_cast<char>(line.kind));
        putU32(out, static_cast<uint32_t>(line.lat.size()));
        const auto [south, north] = std::minmax_element(line.lat.begin(), line.lat.end());
        const auto [west, east] = std::minmax_element(line.lon.begin(), line.lon.end());
        putI16(out, *south);
        putI16(out, *north);
        putI16(out, *west);
        putI16(out, *east);
        // Deltas restart from zero for each line, so its first pair holds the absolute position.
        // Latitudes 3000, 3005, 3002 are stored as 3000, 5, -3.
        int32_t lat = 0;
        int32_t lon = 0;
        for (size_t i = 0; i < line.lat.size(); ++i) {
            putVarint(out, line.lat[i] - lat);
            putVarint(out, line.lon[i] - lon);
            lat = line.lat[i];
            lon = line.lon[i];
        }
    }
    return out;
}

std::optional<BaseMap> unpack(const QByteArray& data, QString* error) {
    const char* p = data.constData();
    const char* end = p + data.size();
    // The length is tested first, so the magic, version and counts are read only when the whole
    // header is there.
    if (data.size() < static_cast<qsizetype>(kHeaderSize) || std::memcmp(p, kMagic, 4) != 0) {
        fail(error, QStringLiteral("not a packed base map"));
        return std::nullopt;
    }
    if (static_cast<uint8_t>(p[4]) != kVersion) {
        fail(error, QStringLiteral("unknown version %1").arg(static_cast<uint8_t>(p[4])));
        return std::nullopt;
    }
    const uint32_t lineCount = readU32(p + 8);
    const uint32_t pointCount = readU32(p + 12);
    p += kHeaderSize;
    // Every line takes at least its header and two points of two bytes each.
    if (pointCount > kMaxPoints
        || static_cast<uint64_t>(lineCount) * (kLineHeaderSize + 4)
               > static_cast<uint64_t>(end - p)) {
        fail(error, QStringLiteral("counts do not fit the data"));
        return std::nullopt;
    }
    const std::vector<double>& ys = latitudeTable();
    BaseMap map;
    // Reserving comes after the count checks, so the sizes asked for are bounded by the data's
    // length and kMaxPoints.
    map.lines.reserve(lineCount);
    map.points.reserve(pointCount);
    for (uint32_t l = 0; l < lineCount; ++l) {
        // The check on the counts assumed the shortest possible lines; longer varints can still
        // use up the data early, so each header is checked again.
        if (end - p < static_cast<std::ptrdiff_t>(kLineHeaderSize)) {
            fail(error, QStringLiteral("cut short in line %1").arg(l));
            return std::nullopt;
        }
        const auto kind = static_cast<uint8_t>(p[0]);
        const uint32_t count = readU32(p + 1);
        const int south = readI16(p + 5);
        const int north = readI16(p + 7);
        const int west = readI16(p + 9);
        const int east = readI16(p + 11);
        p += kLineHeaderSize;
        // The subtraction cannot wrap: this same test keeps the points stored so far from
        // exceeding pointCount. With both corners in range and in order, everything between them
        // is in range too.
        if (kind >= kKindCount || count < 2 || count > pointCount - map.points.size()
            || south > north || west > east || !inRange(south, west) || !inRange(north, east)) {
            fail(error, QStringLiteral("line %1 is damaged").arg(l));
            return std::nullopt;
        }
        Line line;
        line.kind = static_cast<Kind>(kind);
        line.first = static_cast<uint32_t>(map.points.size());
        line.count = count;
        // World y grows southwards, so the northern latitude gives the top of the box.
        line.bounds = {worldX(west), ys[static_cast<size_t>(north + kMaxLatMinutes)], worldX(east),
                       ys[static_cast<size_t>(south + kMaxLatMinutes)]};
        int32_t lat = 0;
        int32_t lon = 0;
        for (uint32_t i = 0; i < count; ++i) {
            int32_t dLat = 0;
            int32_t dLon = 0;
            if (!readVarint(p, end, &dLat) || !readVarint(p, end, &dLon)) {
                fail(error, QStringLiteral("cut short in line %1").arg(l));
                return std::nullopt;
            }
            lat += dLat;
            lon += dLon;
            // This must come before the table lookup: it keeps the index within 0 to 10,800. It
            // also keeps the running sums small, so adding the next delta cannot overflow.
            if (lat < south || lat > north || lon < west || lon > east) {
                fail(error, QStringLiteral("line %1 leaves its bounds").arg(l));
                return std::nullopt;
            }
            map.points.push_back({worldX(lon), ys[static_cast<size_t>(lat + kMaxLatMinutes)]});
        }
        map.lines.push_back(line);
    }
    // Fewer points than announced, or bytes left after the last line, reject the whole map.
    if (map.points.size() != pointCount || p != end) {
        fail(error, QStringLiteral("counts do not match the data"));
        return std::nullopt;
    }
    return map;
}

}  // namespace basemap

// SPDX-License-Identifier: MIT
#include "ui/aircraft/map_basemap_rules.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace basemap;

namespace {

// Checks that map lines survive the way from PNT records through readPnt, pack and unpack, and
// that broken input is refused at either reading step. record() builds one six-byte record from
// three 16-bit values, low byte first, and smallPnt() joins five of them into the sample that most
// cases use or damage. The last test takes the same path with an installed coastline file.
QByteArray record(int code, int lat, int lon) {
    QByteArray r;
    for (int v : {code, lat, lon}) {
        r.append(static_cast<char>(v & 0xFF));
        r.append(static_cast<char>((v >> 8) & 0xFF));
    }
    return r;
}

// Two lines: a triangle near the equator and a line across the date line.
QByteArray smallPnt() {
    // Coordinates are in minutes of arc, so 60 is one degree. Codes 1001 and 1002 each open a line
    // and also carry its first point, giving lines of three and two points.
    return record(1001, 0, 0) + record(1, 60, 0) + record(2, 60, 60) + record(1002, -600, 10790)
           + record(1, -610, -10790);
}

QByteArray readFile(const char* path) {
    QFile f(QString::fromLatin1(path));
    // A file that cannot be opened gives an empty array, which the coastline test takes as its
    // reason to skip.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST(BaseMapPnt, ReadsLinesAndRejectsBrokenFiles) {
    QString error;
    const auto lines = readPnt(smallPnt(), Kind::lake, &error);
    ASSERT_TRUE(lines) << error.toStdString();
    ASSERT_EQ(lines->size(), 2u);
    EXPECT_EQ((*lines)[0].lat, (std::vector<int16_t>{0, 60, 60}));
    EXPECT_EQ((*lines)[1].kind, Kind::lake);

    // Ten bytes are one record of six and part of a second.
    EXPECT_FALSE(readPnt(smallPnt().left(10), Kind::coast, &error)) << "not whole records";
    EXPECT_FALSE(readPnt(record(1, 0, 0) + record(2, 1, 1), Kind::coast, &error))
        << "no line start";
    // The pole is at 90 * 60 = 5400, so 5401 is the first latitude refused.
    EXPECT_FALSE(readPnt(record(1001, 5401, 0) + record(1, 0, 0), Kind::coast, &error))
        << "latitude beyond the pole";
}

TEST(BaseMapPack, RoundTripsThroughThePackedForm) {
    QString error;
    const auto lines = readPnt(smallPnt(), Kind::coast, &error);
    ASSERT_TRUE(lines);
    const auto map = unpack(pack(*lines), &error);
    ASSERT_TRUE(map) << error.toStdString();
    ASSERT_EQ(map->lines.size(), 2u);
    EXPECT_EQ(map->points.size(), 5u);
    // Point 2 was written as 60, 60, so it must land where one degree north and east projects.
    const mapgeo::WorldPoint p = mapgeo::project(1.0, 1.0);
    EXPECT_NEAR(map->points[2].x, p.x, 1e-3);
    EXPECT_NEAR(map->points[2].y, p.y, 1e-3);
    // The points of all lines lie in one run: indices 3 and 4 are the second line's, on either
    // side of the date line.
    EXPECT_LE(map->lines[1].bounds.x0, map->points[4].x);
    EXPECT_GE(map->lines[1].bounds.x1, map->points[3].x);
}

TEST(BaseMapPack, DamagedDataGivesNothingAndSaysWhy) {
    QString error;
    const QByteArray good = pack(*readPnt(smallPnt(), Kind::coast, &error));
    std::vector<std::pair<const char*, QByteArray>> damaged;
    // Every shorter length is tried, from empty to one byte short.
    for (qsizetype cut = 0; cut < good.size(); ++cut) {
        damaged.emplace_back("truncated", good.left(cut));
    }
    QByteArray magic = good;
    magic[0] = 'X';
    damaged.emplace_back("magic", magic);
    QByteArray hugeCount = good;
    // The fixed offsets here and below follow the packed layout, with the first line's entry
    // starting at 16; a change to that layout must move them too.
    hugeCount[11] = '\x7f';  // line count
    damaged.emplace_back("line count", hugeCount);
    QByteArray points = good;
    points[15] = '\x7f';  // point count
    damaged.emplace_back("point count", points);
    QByteArray outside = good;
    outside[16 + 5] = '\x7f';  // first line's south bound far beyond the pole
    damaged.emplace_back("bounds", outside);
    damaged.emplace_back("garbage", QByteArray(4096, '\xff'));
    damaged.emplace_back("trailing bytes", good + QByteArray(3, '\0'));
    for (const auto& [name, data] : damaged) {
        SCOPED_TRACE(name);
        // Cleared for each case, or an earlier message would satisfy the check that this one gave
        // a reason.
        error.clear();
        EXPECT_FALSE(unpack(data, &error));
        EXPECT_FALSE(error.isEmpty());
    }
    // Every single flipped byte is caught or still decodes to points on the globe.
    for (qsizetype i = 0; i < good.size(); ++i) {
        QByteArray flipped = good;
        // XOR with a nonzero value changes the byte whatever it held.
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
        if (const auto map = unpack(flipped, &error)) {
            for (const auto& pt : map->points) {
                EXPECT_GE(pt.y, 0);
                EXPECT_LE(pt.y, mapgeo::kWorldSize);
            }
        }
    }
}

TEST(BaseMapPnt, TheRealCoastlineFile) {
    const QByteArray coast = readFile("/usr/share/marble/data/mwdbii/PCOAST.PNT");
    if (coast.isEmpty()) {
        GTEST_SKIP() << "marble-qt-data is not installed";
    }
    const PntCounts counts = countPnt(coast);
    EXPECT_EQ(counts.records, 58'929u);
    EXPECT_EQ(counts.lines, 8u);
    QString error;
    const auto lines = readPnt(coast, Kind::coast, &error);
    ASSERT_TRUE(lines) << error.toStdString();
    const QByteArray packed = pack(*lines);
    // The 2 MiB limit allows about 35 bytes for each of the 58,929 points.
    EXPECT_LT(packed.size(), 2 * 1024 * 1024);
    const auto map = unpack(packed, &error);
    ASSERT_TRUE(map) << error.toStdString();
    // As many points as records: none is lost on the way.
    EXPECT_EQ(map->points.size(), 58'929u);
}

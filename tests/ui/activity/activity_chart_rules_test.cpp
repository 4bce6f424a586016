// SPDX-License-Identifier: MIT
#include "ui/activity/activity_chart_rules.h"

#include <gtest/gtest.h>

namespace {

// Pins down the numbers and words behind the activity charts: shares as text, the week heat map,
// the last-day timeline and the hour profile. Nothing is painted; the tests give fixed sizes and
// times to geometry values and free functions and compare the coordinates, opacities and strings
// that come back. Moments are parsed from ISO text, which must be valid because the result is
// dereferenced unchecked, and transmissions are placed by how long before now they ran. Many
// expected coordinates are left as sums, so that gutter, cell size and index stay readable.
Timestamp at(const char* iso) {
    return *fromIso8601(iso);
}

// Both arguments count seconds back from now, so startAgo must not be less than endAgo. Equal
// values make a transmission of zero length.
Transmission span(Timestamp now, double startAgo, double endAgo) {
    return {addSeconds(now, -startAgo), addSeconds(now, -endAgo)};
}

TEST(Percent, WordsSharesOfTime) {
    // The decimal is dropped from 9.5% on: 0.0949 is 9.49% and reads "9.5%", while 0.095 reads
    // "10%". Below 1% the number gives way to words, for zero as well, and a value that cannot be
    // a share becomes a dash.
    const struct {
        double share;
        const char* text;
    } rows[] = {
        {1.0,    "100%"    },
        {0.125,  "13%"     },
        {0.095,  "10%"     },
        {0.0949, "9.5%"    },
        {0.094,  "9.4%"    },
        {0.01,   "1.0%"    },
        {0.0099, "under 1%"},
        {0,      "under 1%"},
        {NAN,    "–"     },
        {1e30,   "–"     }
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.share);
        EXPECT_EQ(percent(r.share), QString::fromUtf8(r.text));
    }
}

TEST(Heatmap, HoverIndexFollowsCellsAndIgnoresGutters) {
    const HeatmapGeometry g{34 + 24 * 20, 18 + 7 * 30};  // 20 x 30 cells
    // The index is day * 24 + hour. Tuesday's point is (315, 49): (315 - 34) / 20 is column 14 and
    // (49 - 18) / 30 is row 1, so 38. A cell owns its left and top edges but not its right and
    // bottom ones, which is why x = 514 is already outside.
    const struct {
        QPointF point;
        std::optional<int> index;
    } rows[] = {
        {{33.9, 100},                             std::nullopt}, // left gutter
        {{100, 17.9},                             std::nullopt}, // top gutter
        {{34, 18},                                0           },
        {{34 + 20 * 14 + 1, 18 + 30 + 1},         24 + 14     }, // Tuesday 14:00
        {{34 + 24 * 20 - 0.1, 18 + 7 * 30 - 0.1}, 167         },
        {{34 + 24 * 20, 100},                     std::nullopt}, // column 24
        {{100, 18 + 7 * 30},                      std::nullopt}, // row 7
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.point.x() << "," << r.point.y());
        EXPECT_EQ(g.hoverIndex(r.point), r.index);
    }
    // No room for cells: nothing can be hovered.
    EXPECT_EQ((HeatmapGeometry{34, 300}.hoverIndex({40, 40})), std::nullopt);
    // The gutters take 34 of the width and 18 of the height, so either size leaves cells of zero
    // extent, and dividing by a cell size would be dividing by zero.
    EXPECT_EQ((HeatmapGeometry{300, 18}.hoverIndex({40, 40})), std::nullopt);
}

TEST(Heatmap, CellsAreInsetAndReadoutStaysClearOfTheSides) {
    const HeatmapGeometry g{34 + 24 * 20, 18 + 7 * 30};
    // A 20 x 30 cell loses 1.5 on each side, leaving 17 x 27. Index 25 is Tuesday 01:00, one
    // column and one row in.
    EXPECT_EQ(g.cell(24 + 1), QRectF(34 + 20 + 1.5, 18 + 30 + 1.5, 17, 27));
    // Monday's read-out goes below its row, every other above.
    EXPECT_DOUBLE_EQ(g.readoutCentre(5).y(), 18 + 30 + 12);
    EXPECT_DOUBLE_EQ(g.readoutCentre(24 + 5).y(), 18 + 30 - 12);
    EXPECT_DOUBLE_EQ(g.readoutCentre(6 * 24 + 5).y(), 18 + 6 * 30 - 12);
    // Clamped to [90, W - 90].
    EXPECT_DOUBLE_EQ(g.readoutCentre(0).x(), 90);
    // Hour 23 is centred at 504, which is held back to 514 - 90 = 424. Hour 12, at 284, is within
    // the limits and keeps its own centre.
    EXPECT_DOUBLE_EQ(g.readoutCentre(23).x(), g.width - 90);
    EXPECT_DOUBLE_EQ(g.readoutCentre(12).x(), 34 + 12.5 * 20);
    // A read-out wider than 180 stays whole: clear of the sides by half its width; on a map
    // narrower than it, centred.
    EXPECT_DOUBLE_EQ(g.readoutCentre(0, 260).x(), 130);
    EXPECT_DOUBLE_EQ(g.readoutCentre(23, 260).x(), g.width - 130);
    EXPECT_DOUBLE_EQ(g.readoutCentre(12, 100).x(), 34 + 12.5 * 20);
    // Half of 260 is 130, so the limits would be 130 and 200 - 130 = 70, the lower above the
    // upper. The middle of the map is used instead.
    EXPECT_DOUBLE_EQ((HeatmapGeometry{200, 100}.readoutCentre(3, 260).x()), 100);
    EXPECT_EQ(g.hourLabelCentre(6), QPointF(34 + 6.5 * 20, 7));
    EXPECT_EQ(g.dayLabelCentre(2), QPointF(17, 18 + 2.5 * 30));
}

TEST(Heatmap, ReadoutWordsAbsentZeroShareAndSeconds) {
    // The entries are optional: an empty one is an hour not scanned, while 0.0 is an hour scanned
    // and found quiet. The two must not be worded alike.
    WeekProfile p(168);
    p[24 + 14] = 0.12;
    p[3] = 0.0;
    p[167] = 5400;
    EXPECT_EQ(heatReadout(p, 24 + 14), QStringLiteral("Tue 14:00–15:00 · on air 12% of the time"));
    EXPECT_EQ(heatReadout(p, 3), QStringLiteral("Mon 03:00–04:00 · quiet"));
    EXPECT_EQ(heatReadout(p, 100), QStringLiteral("Fri 04:00–05:00 · not scanned yet"));
    // Seconds on air (the transmitter's map) are never worded as a share.
    EXPECT_EQ(heatReadout(p, 167, HeatUnit::seconds),
              QStringLiteral("Sun 23:00–00:00 · on air 1:30:00"));
}

TEST(Heatmap, ShadeIsRelativeToThePeakAndTheLegendRampMatches) {
    WeekProfile one(168);
    one[40] = 3e-7;  // a single value, however small, is the peak
    EXPECT_DOUBLE_EQ(heatOpacity(*one[40], profilePeak(one)), 1.0);
    EXPECT_NEAR(heatOpacity(0.5, 1.0), 0.08 + 0.92 * std::pow(0.5, 0.8), 1e-12);
    // With no values at all the peak is a tiny positive number instead of zero, so a division by
    // it stays defined.
    EXPECT_DOUBLE_EQ(profilePeak(WeekProfile(168)), 1e-9);
    // The legend climbs evenly from 0.08, by 0.184 a step, and its last step is the full shade of
    // a peak cell.
    const double ramp[] = {0.264, 0.448, 0.632, 0.816, 1.0};
    for (int k = 1; k <= 5; ++k) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(legendOpacity(k), ramp[k - 1], 1e-12);
    }
}

TEST(DayTimeline, BarsFollowTheClock) {
    const Timestamp now = at("2026-03-10T12:00:00Z");
    const TimelineGeometry g{600, 34};
    EXPECT_DOUBLE_EQ(g.stripHeight(), 20);
    // 600 pt for 24 hours is 25 pt an hour, so an hour ago is 575. A start 30 hours ago is cut at
    // the left edge, and an end 20 hours ago lies at 600 * 4 / 24 = 100.
    const struct {
        double startAgo, endAgo, x0, x1;
    } rows[] = {
        {3600,      3600,      575,   576.5}, // zero length: 1.5 pt
        {30 * 3600, 20 * 3600, 0,     100  }, // from the left edge to 1/6
        {1800,      0,         587.5, 600  },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.startAgo);
        const auto [x0, x1] = g.bar(span(now, r.startAgo, r.endAgo), now);
        EXPECT_NEAR(x0, r.x0, 1e-9);
        EXPECT_NEAR(x1, r.x1, 1e-9);
    }
}

TEST(DayTimeline, TicksSitOnLocalHoursAcrossTheSpringChange) {
    // 2026-03-29 08:30 UTC is 10:30 in Berlin, the morning the clocks went forward at 02:00.
    const Timestamp now = at("2026-03-29T08:30:00Z");
    const double w = 2400;  // 100 pt per hour
    // Berlin's midnight is 10.5 hours back by the clock but 9.5 in elapsed time, because the hour
    // from 02:00 to 03:00 did not exist. Using today's offset for the whole day would put that
    // tick an hour off.
    const struct {
        const char* zone;
        std::vector<std::pair<int, double>> ticks;  // hour, hours ago
    } rows[] = {
        {"UTC",           {{6, 2.5}, {0, 8.5}, {18, 14.5}, {12, 20.5}}},
        {"Europe/Berlin", {{6, 4.5}, {0, 9.5}, {18, 15.5}, {12, 21.5}}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.zone);
        const QTimeZone zone(QByteArray(r.zone));
        ASSERT_TRUE(zone.isValid()) << "tzdata is needed";
        const auto ticks = TimelineGeometry{w, 34}.ticks(now, zone);
        // Has to stop the test on a mismatch, since the loop below indexes both lists by the size
        // of one.
        ASSERT_EQ(ticks.size(), r.ticks.size());
        for (size_t i = 0; i < ticks.size(); ++i) {
            EXPECT_EQ(ticks[i].hour, r.ticks[i].first);
            EXPECT_NEAR(ticks[i].x, w * (1 - r.ticks[i].second / 24), 1e-6);
        }
    }
}

TEST(DayTimeline, MidnightTickAtHalfPastAndItsLabelKeptFromTheEdge) {
    const Timestamp now = at("2026-03-10T00:30:00Z");
    const double w = 768;
    const auto ticks = TimelineGeometry{w, 34}.ticks(now, QTimeZone::utc());
    // Four ticks, newest first: the midnight before lies 24.5 hours back, beyond the left edge.
    ASSERT_EQ(ticks.size(), 4u);
    EXPECT_EQ(ticks[0].hour, 0);
    // At 768 pt half an hour is 16 pt, so the tick and the centre of its label both come to 752.
    EXPECT_DOUBLE_EQ(ticks[0].x, w * (1 - 1.0 / 48));
    EXPECT_DOUBLE_EQ(ticks[0].labelX, w - 16);
}

TEST(DayTimeline, CoverageIsPerDevicePixelAndMatchesTheBars) {
    const Timestamp now = at("2026-03-10T12:00:00Z");
    // 240 pt: one point is six minutes. Bars [24, 36) and [36.0, 37.5) (zero length at 36) plus
    // one overlapping the first.
    const std::vector<Transmission> ts = {span(now, 21.6 * 3600, 20.4 * 3600),
                                          span(now, 20.4 * 3600, 20.4 * 3600),
                                          span(now, 21 * 3600, 20.7 * 3600)};
    for (double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        const auto c = timelineCoverage(ts, now, 240, dpr);
        // One entry per device pixel, so 480 for 240 pt at a ratio of 2; the indices below are
        // scaled in the same way.
        ASSERT_EQ(c.size(), static_cast<size_t>(240 * dpr));
        EXPECT_NEAR(c[static_cast<size_t>(23 * dpr)], 0.f, 1e-6);
        EXPECT_FLOAT_EQ(c[static_cast<size_t>(24 * dpr)], 1.f);
        EXPECT_FLOAT_EQ(c[static_cast<size_t>(36 * dpr)], 1.f);
        // The last pixel the short bar covers whole: 36 at a ratio of 1, where 37.5 is truncated
        // to 37 first, and 74 at a ratio of 2.
        EXPECT_FLOAT_EQ(c[static_cast<size_t>(37.5 * dpr) - 1], 1.f);
        EXPECT_NEAR(c[static_cast<size_t>(38 * dpr)], 0.f, 1e-6);
        EXPECT_LE(*std::max_element(c.begin(), c.end()), 1.f);
    }
    // A bar narrower than a pixel covers part of one.
    const auto thin = timelineCoverage({span(now, 3600, 3600)}, now, 2400, 1);
    // 2400 pt is 100 pt an hour, so the bar of 1.5 pt runs from 2300 to 2301.5: one whole pixel
    // and half of the next.
    EXPECT_FLOAT_EQ(thin[2300], 1.f);
    EXPECT_NEAR(thin[2301], 0.5f, 1e-4);
    // Bars overlapping inside a pixel cover it once: 2300.0-2301.5 and 2300.2-2301.7 leave
    // 0.7 of pixel 2301 covered, not 0.5 + 0.7; in either order.
    const Transmission a = span(now, 3600, 3600);
    // 7.2 seconds are 0.2 pt at this scale, which shifts the second bar to 2300.2.
    const Transmission b = span(now, 3600 - 7.2, 3600 - 7.2);
    for (const auto& pair : {
             std::vector<Transmission>{a, b},
             std::vector<Transmission>{b, a}
    }) {
        const auto both = timelineCoverage(pair, now, 2400, 1);
        EXPECT_FLOAT_EQ(both[2300], 1.f);
        EXPECT_NEAR(both[2301], 0.7f, 1e-3);
        EXPECT_NEAR(both[2302], 0.f, 1e-6);
    }
    EXPECT_TRUE(timelineCoverage(ts, now, 0, 1).empty());
    // NaN fails every ordered comparison, so a test for a width of zero or less does not catch it.
    EXPECT_TRUE(timelineCoverage(ts, now, NAN, 1).empty());
}

TEST(HourProfile, NilZeroAndOneValue) {
    EXPECT_TRUE(hourProfileBars({}, 96, 20).empty());
    const auto nils = hourProfileBars(WeekProfile(24), 96, 20);
    ASSERT_EQ(nils.size(), 24u);
    EXPECT_EQ(nils[5].rect, QRectF(5 * 4 + 0.5, 19, 3, 1));
    EXPECT_EQ(nils[5].kind, ProfileBar::Kind::absent);
    EXPECT_DOUBLE_EQ(nils[5].opacity, 0.06);

    const auto zeros = hourProfileBars(WeekProfile(24, 0.0), 96, 20);
    EXPECT_EQ(zeros[0].rect.height(), 2);
    EXPECT_EQ(zeros[0].kind, ProfileBar::Kind::zero);
    EXPECT_DOUBLE_EQ(zeros[0].opacity, 0.12);

    WeekProfile one(24, 0.0);
    one[14] = 0.002;
    one[15] = 0.0005;  // a quarter of the peak: half as high, opacity 0.5125
    const auto bars = hourProfileBars(one, 96, 20);
    // Height and opacity are relative to the profile's own peak, so a share of only 0.002 still
    // fills the whole 20 pt.
    EXPECT_EQ(bars[14].rect, QRectF(14 * 4 + 0.5, 0, 3, 20));
    EXPECT_DOUBLE_EQ(bars[14].opacity, 1.0);
    EXPECT_DOUBLE_EQ(bars[15].rect.height(), 10);
    EXPECT_DOUBLE_EQ(bars[15].opacity, 0.5125);
}

}  // namespace

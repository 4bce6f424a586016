// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_panorama_rules.h"

#include <cmath>
#include <limits>

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using namespace panorama;

// The column count is the width rounded down, but at least one. The NaN row matters because a NaN
// passes through careless comparisons and has no defined integer value.
TEST(PanoramaColumns, WidthDecidesTheColumnCount) {
    const std::vector<float> levels(4000, -90.0f);
    struct Row {
        const char* name;
        double width;
        size_t columns;
    };
    const Row rows[] = {
        {"a strip 1.5 pt wide has one column", 1.5,          1  },
        {"400.7 pt gives 400 columns",         400.7,        400},
        {"no width still gives one",           0.0,          1  },
        {"NaN width gives one",                std::nan(""), 1  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(columnLevels(levels, row.width).size(), row.columns);
    }
}

// The maximum is taken per column, not an average, so a narrow signal stays visible when many
// cells share a column: -70 beside -95 shows as -70.
TEST(PanoramaColumns, EachColumnShowsTheStrongestCellUnderIt) {
    // Eight cells over four columns: two cells each.
    const std::vector<float> levels{-90, -80, -70, -95, -100, -100, -60, -61};
    EXPECT_EQ(columnLevels(levels, 4.0), (std::vector<float>{-80, -70, -100, -60}));
    // More columns than cells: neighbours repeat a cell, none is skipped.
    const std::vector<float> two{-90, -50};
    EXPECT_EQ(columnLevels(two, 4.0), (std::vector<float>{-90, -90, -50, -50}));
}

TEST(PanoramaColumns, FloorAndBrokenLevels) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // A NaN in front of a real level must not hide it (std::max(NaN, x) is NaN).
    EXPECT_EQ(columnLevels(std::vector<float>{nan, -70}, 1.0), std::vector<float>{-70});
    // Levels are raised to a lower limit of -200 dB. NaN and infinity end up at the same value, so
    // an infinite cell does not show as a peak.
    EXPECT_EQ(columnLevels(std::vector<float>{-300, -250}, 1.0), std::vector<float>{-200});
    EXPECT_EQ(columnLevels(std::vector<float>{nan, inf}, 2.0), (std::vector<float>{-200, -200}));
    EXPECT_TRUE(columnLevels(std::vector<float>{}, 100).empty());
    // A single cell gives no curve, just like an empty list; two cells are enough, as the cases
    // above show.
    EXPECT_TRUE(columnLevels(std::vector<float>{-50}, 100).empty());
}

// The window is 46 dB high and y grows downwards, so y = height x (floor + 40 - level) / 46,
// clamped to the strip. For a level on the floor that is 56 x 40 / 46, about 48.7.
TEST(PanoramaLevels, WindowFromSixBelowToFortyAboveTheFloor) {
    const float floor = -100;
    struct Row {
        const char* name;
        float level;
        float y;
    };
    const Row rows[] = {
        {"6 dB under the floor: bottom", -106,          56                },
        {"far under: bottom",            -150,          56                },
        {"the floor sits 6/46 up",       -100,          56 * 40.0f / 46.0f},
        {"40 dB over: top",              -60,           0                 },
        {"far over: top",                0,             0                 },
        {"NaN counts as -200 dB",        std::nanf(""), 56                },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_FLOAT_EQ(levelToY(row.level, floor, 56), row.y);
    }
    // Without a usable noise floor there is no window to place the level in, so even a strong
    // level is drawn at the bottom.
    EXPECT_FLOAT_EQ(levelToY(-50, std::nanf(""), 56), 56);
}

// Vertices sit on whole points from 0, so 400 columns end at x = 399, short of the 400.7 pt strip.
// The area has to add its bottom corner at the real width or a sliver on the right would stay
// empty.
TEST(PanoramaCurve, OneVertexPerColumnAndTheAreaClosesAtTheFullWidth) {
    const std::vector<float> columns(400, -100.0f);
    const QPolygonF line = curveLine(columns, -100, 56);
    ASSERT_EQ(line.size(), 400);
    EXPECT_DOUBLE_EQ(line.front().x(), 0);
    EXPECT_DOUBLE_EQ(line.back().x(), 399);
    const QPolygonF area = curveArea(columns, -100, 56, 400.7);
    EXPECT_EQ(area.front(), QPointF(0, 56));
    EXPECT_EQ(area[area.size() - 2], QPointF(400.7, 56));
}

// The area written straight into device pixels covers what an unsmoothed polygon fill of
// curveArea() covers: a jagged curve with a peak clipped at the top, a NaN level and an empty
// stretch, on a width that is not whole (the last edge slants to the bottom-right corner).
TEST(PanoramaArea, DeviceRowsMatchAnUnsmoothedPolygonFill) {
    std::vector<float> columns;
    // With the floor at -100 the window runs from -106 to -60. These levels swing between -104 and
    // -74, so only the columns changed below reach an edge.
    for (int i = 0; i < 120; ++i) {
        columns.push_back(-104.0f + 30.0f * std::abs(std::sin(0.37f * static_cast<float>(i))));
    }
    columns[40] = -20.0f;  // above the window: clamped to the top
    columns[41] = std::numeric_limits<float>::quiet_NaN();
    for (int i = 80; i < 90; ++i) {
        columns[static_cast<size_t>(i)] = -200.0f;  // on the bottom edge
    }
    const double width = 120.7;
    const float height = 56;
    for (double dpr : {1.0, 2.0, 1.5}) {
        SCOPED_TRACE(dpr);
        // Rounding up keeps the partly covered last pixel: 120.7 pt becomes 121, 242 and 182
        // device columns at ratios 1, 2 and 1.5.
        const QSize size(static_cast<int>(std::ceil(width * dpr)),
                         static_cast<int>(std::ceil(height * dpr)));
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            // The inner scope ends the painter before the pixels are read. Without a pen no
            // outline widens the shape, and since antialiasing is off by default a pixel is either
            // painted or fully transparent.
            QPainter p(&image);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawPolygon(curveArea(columns, -100, height, width));
        }
        const std::vector<int> first =
            areaFirstRows(columns, -100, height, width, dpr, size.width(), size.height());
        ASSERT_EQ(first.size(), static_cast<size_t>(size.width()));
        int differing = 0;
        for (int x = 0; x < size.width(); ++x) {
            // A column with nothing painted keeps the image height, the same value areaFirstRows()
            // uses for an empty column.
            int painted = size.height();
            for (int y = 0; y < size.height(); ++y) {
                if (qAlpha(image.pixel(x, y)) != 0) {
                    painted = y;
                    break;
                }
            }
            // The rasteriser rounds edges that pass exactly through a pixel centre its own way.
            EXPECT_LE(std::abs(painted - first[static_cast<size_t>(x)]), 1) << "column " << x;
            differing += painted != first[static_cast<size_t>(x)] ? 1 : 0;
        }
        // One row of difference is accepted in at most one column in fifty: 2, 4 and 3 columns for
        // the three ratios.
        EXPECT_LE(differing, size.width() / 50);
    }
    // With no levels each of the 10 device columns reports row 56, the height, so nothing is
    // filled.
    EXPECT_TRUE(areaFirstRows({}, -100, 56, 10, 1, 10, 56) == std::vector<int>(10, 56));
}

TEST(PanoramaHop, ShadeIsClippedToTheStrip) {
    const ClosedRange pmr{446'000'000, 446'200'000};
    const double rate = 2'000'000;  // span 1.56 MHz, far wider than the band
    struct Row {
        const char* name;
        double hop;
        bool shown;
        double x0;
        double x1;
    };
    // The shade reaches 780 kHz to either side of the hop. From 445.3 MHz it ends at 446.08, which
    // is 0.08 of the 0.2 MHz band, or 80 of 200 pt. From 445.0 it ends at 445.78, below the band.
    // A shade that only touches the edge has no width and counts as not shown.
    const Row rows[] = {
        {"covers the whole strip",      446'100'000,           true,  0, 200               },
        {"hop low: only the left part", 445'300'000,           true,  0, 200 * (0.08 / 0.2)},
        {"wholly below",                445'000'000,           false, 0, 0                 },
        {"wholly above",                447'000'000,           false, 0, 0                 },
        {"just touching the left edge", 446'000'000 - 780'000, false, 0, 0                 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto shade = hopShade(row.hop, rate, pmr, 200);
        // This must be an ASSERT: a missing shade would otherwise skip the position checks below.
        ASSERT_EQ(shade.has_value(), row.shown);
        if (shade) {
            EXPECT_NEAR(shade->x0, row.x0, 1e-6);
            EXPECT_NEAR(shade->x1, row.x1, 1e-6);
        }
    }
}

TEST(PanoramaTexts, TitleLineAndTooltip) {
    EXPECT_EQ(rangeText({87'500'000, 108'000'000}), QStringLiteral("87.5 MHz \u2013 108.0 MHz"));
    EXPECT_EQ(countText(0), QStringLiteral("0 active"));
    ActiveSignal s;
    s.frequency = 145'500'000;
    s.mode = DemodMode::nfm;
    EXPECT_EQ(dotTooltip(s), QStringLiteral("145.5000 MHz \u00B7 Voice FM"));
    const Timestamp now = fromUnixSeconds(1000);
    // A signal stays fresh for less than 3 seconds: an age of 2.9 passes, and exactly 3.0 does
    // not.
    EXPECT_TRUE(isFresh(fromUnixSeconds(997.1), now));
    EXPECT_FALSE(isFresh(fromUnixSeconds(997.0), now));
}

TEST(PanoramaGeometry, EdgeFrequenciesLandOnTheEdges) {
    const ClosedRange r{144'000'000, 146'000'000};
    EXPECT_DOUBLE_EQ(frequencyToX(144'000'000, r, 300), 0);
    // The upper edge maps to the full width, 300, not to the last pixel at 299, so positions are
    // points along the strip rather than pixel indexes.
    EXPECT_DOUBLE_EQ(frequencyToX(146'000'000, r, 300), 300);
}

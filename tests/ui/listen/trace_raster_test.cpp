// SPDX-License-Identifier: MIT
#include "ui/listen/trace_raster.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <QImage>
#include <gtest/gtest.h>

namespace {

constexpr QRgb kGround = 0xff101418;
constexpr QRgb kGridPixel = 0xff303438;

// A plain ground with one grid pixel, as the plot's cached ground and grid.
QImage groundImage(int w, int h) {
    QImage ground(w, h, QImage::Format_RGB32);
    ground.fill(kGround);
    ground.setPixel(1, h - 1, kGridPixel);
    return ground;
}

bool between(QRgb v, QRgb a, QRgb b) {
    const auto in = [](int x, int p, int q) { return x >= std::min(p, q) && x <= std::max(p, q); };
    return in(qRed(v), qRed(a), qRed(b)) && in(qGreen(v), qGreen(a), qGreen(b))
           && in(qBlue(v), qBlue(a), qBlue(b));
}

}  // namespace

// Each column shows the ground above the trace and the filled ground from the first row wholly
// under it, with the partly covered pixel in between; columns past the trace stay unfilled.
TEST(TraceRaster, FillsUnderTheTraceFromTheKeptPictures) {
    const int w = 7;
    const int h = 6;
    const QImage ground = groundImage(w, h);
    TraceRaster raster;
    raster.setFill(ground, QColor(0, 200, 180, 120), QColor(40, 90, 255, 20));
    ASSERT_EQ(raster.filled().size(), ground.size());
    // The fill tints the ground and keeps the grid showing through it.
    EXPECT_NE(raster.filled().pixel(0, 0), kGround);
    EXPECT_NE(raster.filled().pixel(1, h - 1), raster.filled().pixel(0, h - 1));

    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Column {
        float y;
        int firstFilled;  // first row taken whole from the filled picture
        bool partial;     // the row above it is a blend of the two
    };
    const std::vector<Column> columns = {
        {2.0f,  2, false}, // on a row boundary: no partial pixel
        {2.5f,  3, true },
        {-4.0f, 0, false}, // above the top: filled all the way
        {99.0f, h, false}, // below the bottom: nothing filled
        {nan,   h, false}, // no level: nothing filled
        {5.25f, 6, true },
 // column 6 lies past the trace
    };
    std::vector<float> ys;
    for (const Column& c : columns) {
        ys.push_back(c.y);
    }
    QImage frame;
    raster.paintTrace(frame, ground, ys, Qt::transparent, 1.0);
    ASSERT_EQ(frame.size(), ground.size());
    for (int x = 0; x < w; ++x) {
        const Column c = x < static_cast<int>(columns.size()) ? columns[static_cast<size_t>(x)]
                                                              : Column{0, h, false};
        for (int r = 0; r < h; ++r) {
            SCOPED_TRACE(testing::Message() << "column " << x << " row " << r);
            const QRgb got = frame.pixel(x, r);
            if (r >= c.firstFilled) {
                EXPECT_EQ(got, raster.filled().pixel(x, r));
            } else if (c.partial && r == c.firstFilled - 1) {
                EXPECT_NE(got, ground.pixel(x, r));
                EXPECT_NE(got, raster.filled().pixel(x, r));
                EXPECT_TRUE(between(got, ground.pixel(x, r), raster.filled().pixel(x, r)));
            } else {
                EXPECT_EQ(got, ground.pixel(x, r));
            }
        }
    }
}

// The glow scaled up smoothly and blended once wherever it is lit, including rows lit in
// separate stretches (the flanks of peaks, with dark gaps of a few glow pixels between), and
// nowhere else: checked against a plain bilinear scale of the glow's coverage.
TEST(TraceRaster, GlowMatchesASmoothScaleOfItsCoverage) {
    const int gw = 40;
    const int gh = 12;
    const int w = gw * 4 - 3;  // not a whole multiple: the taps are uneven
    const int h = gh * 4;
    std::vector<float> ys(static_cast<size_t>(gw), 10.5f);
    for (int p : {5, 11, 14, 26, 33}) {
        ys[static_cast<size_t>(p)] = 1.0f;
    }
    TraceRaster raster;
    raster.paintGlow(ys, gw, gh, 1.5);
    const QColor colour(0, 200, 180, 150);
    QImage frame = groundImage(w, h);
    raster.addGlow(frame, colour);

    const std::vector<uint8_t>& glow = raster.glow();
    const auto at = [&](int x, int y) {
        return glow[static_cast<size_t>(std::clamp(y, 0, gh - 1) * gw + std::clamp(x, 0, gw - 1))];
    };
    const QImage ground = groundImage(w, h);
    int lit = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const double fx = std::max(0.0, (x + 0.5) * gw / w - 0.5);
            const double fy = std::max(0.0, (y + 0.5) * gh / h - 0.5);
            const int x0 = static_cast<int>(fx);
            const int y0 = static_cast<int>(fy);
            const double tx = fx - x0;
            const double ty = fy - y0;
            const double cover = ((at(x0, y0) * (1 - tx) + at(x0 + 1, y0) * tx) * (1 - ty)
                                  + (at(x0, y0 + 1) * (1 - tx) + at(x0 + 1, y0 + 1) * tx) * ty)
                                 / 255.0;
            const double a = colour.alphaF() * cover;
            const QRgb under = ground.pixel(x, y);
            const QRgb got = frame.pixel(x, y);
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y << " cover " << cover);
            const auto channel = [&](int g, int c) { return c * a + g * (1 - a); };
            EXPECT_NEAR(qRed(got), channel(qRed(under), colour.red()), 3.0);
            EXPECT_NEAR(qGreen(got), channel(qGreen(under), colour.green()), 3.0);
            EXPECT_NEAR(qBlue(got), channel(qBlue(under), colour.blue()), 3.0);
            lit += cover > 0.1;
        }
    }
    EXPECT_GT(lit, w * h / 10);
}

// SPDX-License-Identifier: MIT
#include "ui/listen/trace_raster.h"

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
    for (const Column& c : columns)
        ys.push_back(c.y);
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

// The glow is blended once wherever it is lit, also where a row is lit in separate stretches
// (both flanks of a peak), and nowhere else.
TEST(TraceRaster, GlowReachesEveryLitStretchOnce) {
    const int gw = 24;
    const int gh = 10;
    const int w = gw * 4;
    const int h = gh * 4;
    // A flat trace near the bottom with a narrow peak at `column`, or two.
    auto trace = [&](std::vector<int> peaks) {
        std::vector<float> ys(static_cast<size_t>(gw), 9.0f);
        for (int p : peaks)
            ys[static_cast<size_t>(p)] = 1.0f;
        return ys;
    };
    auto glowed = [&](std::vector<int> peaks) {
        TraceRaster raster;
        raster.paintGlow(trace(peaks), gw, gh, 1.5);
        QImage frame = groundImage(w, h);
        raster.addGlow(frame, QColor(0, 200, 180, 150));
        return frame;
    };
    const QImage left = glowed({5});
    const QImage right = glowed({17});
    const QImage both = glowed({5, 17});
    const QImage plain = groundImage(w, h);
    // The top rows are lit only around the peaks: each half matches its own peak's picture.
    bool litLeft = false;
    bool litRight = false;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < w; ++x) {
            SCOPED_TRACE(testing::Message() << "x " << x << " y " << y);
            const QImage& alone = x < w / 2 ? left : right;
            EXPECT_EQ(both.pixel(x, y), alone.pixel(x, y));
            if (both.pixel(x, y) != plain.pixel(x, y))
                (x < w / 2 ? litLeft : litRight) = true;
            if (std::abs(x - 22) > 16 && std::abs(x - 70) > 16) {
                EXPECT_EQ(both.pixel(x, y), plain.pixel(x, y));
            }
        }
    }
    EXPECT_TRUE(litLeft);
    EXPECT_TRUE(litRight);
}

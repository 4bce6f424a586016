// SPDX-License-Identifier: MIT
#include "ui/listen/plot_paint.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

void uiTestApp() {
    static int argc = 1;
    static char name[] = "plot_paint_test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        return new QApplication(argc, argv);
    }();
    (void)app;
}

constexpr QRgb kGround = 0xff202020;
constexpr QRgb kPlot = 0xff10c0b0;

// A plot that fills itself with kPlot straight into the target's pixels when it may.
class Plot : public QWidget {
public:
    using QWidget::QWidget;
    bool direct = false;
    double scale = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.scale(scale, scale);
        QImage frame = plot_paint::directFrame(painter, size(), QImage::Format_RGB32);
        direct = !frame.isNull();
        if (direct) {
            frame.fill(kPlot);
        } else {
            painter.fillRect(rect(), QColor::fromRgb(kPlot));
        }
    }
};

struct Scene {
    bool app = (uiTestApp(), true);
    QWidget parent;
    Plot* plot;
    Scene() {
        parent.resize(40, 30);
        plot = new Plot(&parent);
        plot->setGeometry(7, 5, 20, 10);
    }
    QImage render(double dpr, const QRegion& region = QRegion()) {
        QImage image(int(40 * dpr), int(30 * dpr), QImage::Format_RGB32);
        image.setDevicePixelRatio(dpr);
        image.fill(kGround);
        parent.render(&image, QPoint(), region, QWidget::DrawChildren);
        return image;
    }
};

}  // namespace

// Written in place, the plot's pixels land exactly under it, at either pixel ratio.
TEST(PlotPaint, DirectFrameLiesUnderTheWidget) {
    for (double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        Scene scene;
        const QImage image = scene.render(dpr);
        EXPECT_TRUE(scene.plot->direct);
        const auto at = [&](int x, int y) { return image.pixel(int(x * dpr), int(y * dpr)); };
        EXPECT_EQ(at(7, 5), kPlot);
        EXPECT_EQ(image.pixel(int(27 * dpr) - 1, int(15 * dpr) - 1), kPlot);
        EXPECT_EQ(image.pixel(int(7 * dpr) - 1, int(5 * dpr)), kGround);
        EXPECT_EQ(image.pixel(int(7 * dpr), int(5 * dpr) - 1), kGround);
        EXPECT_EQ(image.pixel(int(27 * dpr), int(15 * dpr) - 1), kGround);
        EXPECT_EQ(image.pixel(int(27 * dpr) - 1, int(15 * dpr)), kGround);
    }
}

// A paint that may change only part of the plot, or a scaled painter, gets no direct frame and
// must draw through the painter.
TEST(PlotPaint, NoDirectFrameForPartialOrScaledPaints) {
    for (double dpr : {1.0, 2.0}) {
        SCOPED_TRACE(dpr);
        Scene scene;
        const QImage image = scene.render(dpr, QRegion(0, 0, 40, 8));
        EXPECT_FALSE(scene.plot->direct);
        EXPECT_EQ(image.pixel(int(10 * dpr), int(6 * dpr)), kPlot);
        EXPECT_EQ(image.pixel(int(10 * dpr), int(9 * dpr)), kGround);  // outside: untouched
    }
    Scene scene;
    scene.plot->scale = 2;
    scene.render(1);
    EXPECT_FALSE(scene.plot->direct);
}

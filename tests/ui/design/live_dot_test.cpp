// SPDX-License-Identifier: MIT
#include "ui/design/live_dot.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QImage>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include "ui/design/pulse_clock.h"
#include "ui/design/recording_dot.h"
#include "ui/design/theme.h"
#include "ui_test_app.h"

namespace {

void wait(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// Counts the events of one type a widget receives.
class EventCounter : public QObject {
public:
    EventCounter(QWidget* widget, QEvent::Type type) : m_type(type) {
        widget->installEventFilter(this);
    }
    int count = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == m_type) {
            ++count;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QEvent::Type m_type;
};

class LiveDotTest : public ::testing::Test {
protected:
    void SetUp() override {
        uiTestApp();
        applyAppearance(false);
    }
    void TearDown() override { RecordingDot::setAnimationsEnabled(true); }
};

}  // namespace

TEST_F(LiveDotTest, PulsesOnlyWhileShown) {
    LiveDot dot(Theme::light().blue);
    EXPECT_EQ(dot.sizeHint(), QSize(15, 15));
    EXPECT_FALSE(dot.isPulsing());
    EXPECT_EQ(dot.halo(), kLiveDotRestingHalo);
    dot.show();
    EXPECT_TRUE(dot.isPulsing());
    dot.hide();
    EXPECT_FALSE(dot.isPulsing());
}

TEST_F(LiveDotTest, StillWithAnimationsOffSoGrabsRepeat) {
    RecordingDot::setAnimationsEnabled(false);
    const QColor blue = Theme::light().blue;
    LiveDot dot(blue);
    dot.show();
    EXPECT_FALSE(dot.isPulsing());
    EXPECT_EQ(dot.halo(), kLiveDotRestingHalo);
    const QImage first = dot.grab().toImage();
    const QImage second = dot.grab().toImage();
    EXPECT_EQ(first, second);
    // The dot's centre is its colour; the corners show no halo at rest.
    EXPECT_EQ(first.pixelColor(7, 7).rgb(), blue.rgb());
    EXPECT_NE(first.pixelColor(1, 7).rgb(), blue.rgb());
}

// Every dot runs on the application's one clock while it is shown; the clock stops once no dot
// is left, also when a shown dot is destroyed.
TEST_F(LiveDotTest, DotsShareOneClockThatStopsWithTheLastDot) {
    QWidget window;
    auto* live = new LiveDot(Theme::light().green, &window);
    auto* recording = new RecordingDot(&window);
    window.show();
    PulseClock& clock = PulseClock::shared();
    EXPECT_TRUE(clock.contains(live));
    EXPECT_TRUE(clock.contains(recording));
    EXPECT_TRUE(clock.running());
    recording->hide();
    EXPECT_FALSE(clock.contains(recording));
    EXPECT_TRUE(clock.running());
    delete live;
    EXPECT_FALSE(clock.running());
}

// Shown dots repaint on the clock's frames, about 30 a second, unless nothing of them can be
// seen: a dot under an opaque widget does not wake its window at all.
TEST_F(LiveDotTest, RepaintsOnlyWhereItCanBeSeen) {
    for (bool covered : {false, true}) {
        SCOPED_TRACE(covered);
        QWidget window;
        window.resize(100, 40);
        auto* dot = new LiveDot(Theme::light().green, &window);
        dot->move(10, 10);
        if (covered) {
            auto* cover = new QWidget(&window);
            cover->setAutoFillBackground(true);
            cover->setGeometry(0, 0, 60, 40);
            cover->raise();
        }
        window.show();
        for (int i = 0; i < 50 && !window.windowHandle()->isExposed(); ++i) {
            wait(10);
        }
        ASSERT_TRUE(window.windowHandle()->isExposed());
        wait(50);  // the first paints of the new window
        ASSERT_TRUE(dot->isPulsing());
        EventCounter paints(dot, QEvent::Paint);
        EventCounter syncs(&window, QEvent::UpdateRequest);
        QElapsedTimer elapsed;
        elapsed.start();
        wait(400);
        const double frames = elapsed.elapsed() / double(PulseClock::kFrameMs);
        if (covered) {
            EXPECT_EQ(paints.count, 0);
            EXPECT_EQ(syncs.count, 0);
        } else {
            EXPECT_GE(paints.count, 4);
            EXPECT_LE(paints.count, frames + 2);
            EXPECT_LE(syncs.count, frames + 2);
        }
    }
}

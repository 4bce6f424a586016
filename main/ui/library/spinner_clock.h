// SPDX-License-Identifier: MIT
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Turns every busy spinner of the recordings screen on one timer: a list with a dozen pending
// pictures repaints their few rectangles on each tick instead of running a timer per row. The
// clock runs only while something that spins was painted since its last tick, so it stops by
// itself once no spinner is drawn. With animations off (RecordingDot::setAnimationsEnabled,
// SONDRELIX_SNAPSHOT) every spinner stands at its first step and nothing ticks, so grabs repeat.
class SpinnerClock : public QObject {
    Q_OBJECT

public:
    static constexpr int kSteps = 8;     // one spoke per step
    static constexpr int kStepMs = 100;  // a turn in 0.8 s

    // The clock of this application, made on first use.
    static SpinnerClock* shared();

    // The step to draw now, 0 .. kSteps - 1; a spinner calls this as it paints, which keeps the
    // clock running for one more tick.
    int step();
    bool running() const { return m_timer.isActive(); }

Q_SIGNALS:
    // Time to paint the spinners again.
    void ticked();

private:
    explicit SpinnerClock(QObject* parent);
    void tick();

    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_drawn = false;
};

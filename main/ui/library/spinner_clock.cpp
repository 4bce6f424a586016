// SPDX-License-Identifier: MIT
#include "ui/library/spinner_clock.h"

#include <QCoreApplication>
#include <QPointer>

#include "ui/design/recording_dot.h"
#include "ui/design/scroll.h"

namespace {

// Hands painters the spinner step of the moment and tells them when to paint again: step() marks a
// spinner as drawn and starts the timer, tick() clears the mark and signals, and a tick that finds
// no mark stops the timer.
bool animating() {
    return RecordingDot::animationsEnabled() && !snapshotLayoutRequested();
}

}  // namespace

SpinnerClock* SpinnerClock::shared() {
    // Owned by the application, so its timer goes before the event loop does.
    static QPointer<SpinnerClock> clock;
    if (clock.isNull()) {
        clock = new SpinnerClock(QCoreApplication::instance());
    }
    return clock;
}

SpinnerClock::SpinnerClock(QObject* parent) : QObject(parent) {
    m_timer.setInterval(kStepMs);
    connect(&m_timer, &QTimer::timeout, this, &SpinnerClock::tick);
    m_clock.start();
}

int SpinnerClock::step() {
    if (!animating()) {
        m_timer.stop();
        return 0;
    }
    m_drawn = true;
    if (!m_timer.isActive()) {
        m_timer.start();
    }
    // Taken from elapsed time, so a late tick skips steps instead of slowing the turn: 950 ms
    // gives 9 % 8 = 1.
    return static_cast<int>((m_clock.elapsed() / kStepMs) % kSteps);
}

void SpinnerClock::tick() {
    if (!m_drawn || !animating()) {
        m_timer.stop();
        return;
    }
    // Cleared before the signal, so a slot that paints at once can set it again.
    m_drawn = false;
    Q_EMIT ticked();
}

// SPDX-License-Identifier: MIT
#include "ui/design/scroll_catcher.h"

#include <QWheelEvent>

// Reduces each wheel event to one vertical delta and feeds it to the stepper, whose remainder
// carries over to the next event.
ScrollCatcher::ScrollCatcher(Callback onScroll, QWidget* parent)
    : QWidget(parent), m_onScroll(std::move(onScroll)) {
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
}

void ScrollCatcher::wheelEvent(QWheelEvent* event) {
    event->accept();
    const WheelDelta wheel = wheelDelta(event->pixelDelta(), event->angleDelta());
    if (wheel.delta == 0) {
        return;  // sideways scrolling: nothing to tune, but still not handed on
    }
    for (double amount : m_stepper.feed(wheel.delta, wheel.precise)) {
        // With no callback set, the stepper is still fed and its steps are dropped.
        if (m_onScroll) {
            m_onScroll(amount);
        }
    }
}

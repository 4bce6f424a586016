// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QWidget>

#include "ui/design/frequency_rules.h"

// A transparent widget that turns wheel and trackpad movement over it into discrete steps (see
// ScrollStepper). Place it over whatever should tune by scrolling; it draws nothing and takes
// every vertical wheel event, so scrolling over it never scrolls an enclosing view. Mouse
// clicks are left to its parent.
class ScrollCatcher : public QWidget {
    Q_OBJECT

public:
    // Called once per step with the amount accumulated at that step; only its sign matters
    // (above zero: up, away from the user).
    using Callback = std::function<void(double amount)>;

    explicit ScrollCatcher(Callback onScroll, QWidget* parent = nullptr);

    void setOnScroll(Callback onScroll) { m_onScroll = std::move(onScroll); }
    // The scrolling not yet turned into a step.
    double pending() const { return m_stepper.accum; }

protected:
    void wheelEvent(QWheelEvent* event) override;

private:
    Callback m_onScroll;
    ScrollStepper m_stepper;
};

// SPDX-License-Identifier: MIT
#include "ui/design/live_dot.h"

#include <cmath>

#include <QPainter>

#include "ui/design/pulse_clock.h"
#include "ui/design/recording_dot.h"
#include "ui/design/scroll.h"
#include "ui/design/theme.h"

// Paints a dot over a halo whose size and strength follow the time elapsed on the widget's own
// clock. Showing the widget starts that clock and joins the shared PulseClock, which asks for the
// repaints. Each paint reads the elapsed time afresh, so a skipped frame does not slow the pulse.
LiveDot::LiveDot(const QColor& color, QWidget* parent) : QWidget(parent), m_color(color) {
    setFixedSize(sizeHint());
}

LiveDot::~LiveDot() {
    // PulseClock keeps plain pointers, so a destroyed dot must not stay in its list.
    PulseClock::forget(this);
}

bool LiveDot::isPulsing() const {
    return PulseClock::shared().contains(this);
}

void LiveDot::setColor(const QColor& color) {
    if (color != m_color) {
        m_color = color;
        update();
    }
}

bool LiveDot::animating() const {
    return RecordingDot::animationsEnabled() && !snapshotLayoutRequested();
}

LiveDotHalo LiveDot::halo() const {
    if (!animating() || !m_clock.isValid()) {
        return kLiveDotRestingHalo;
    }
    return liveDotHalo(double(m_clock.elapsed()));
}

QSize LiveDot::sizeHint() const {
    const int side = int(std::ceil(kLiveDotHaloSize));
    return QSize(side, side);
}

void LiveDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const QPointF centre = QRectF(rect()).center();
    const LiveDotHalo h = halo();
    const double haloSide = kLiveDotHaloSize * h.scale;
    p.setBrush(withOpacity(m_color, kLiveDotHaloOpacity * h.opacity));
    p.drawEllipse(centre, haloSide / 2, haloSide / 2);
    p.setBrush(m_color);
    p.drawEllipse(centre, kLiveDotSize / 2, kLiveDotSize / 2);
}

void LiveDot::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Started once and not reset on hiding, so a dot shown again continues at the phase it would
    // have reached.
    if (!m_clock.isValid()) {
        m_clock.start();
    }
    if (animating()) {
        PulseClock::shared().add(this);
    }
}

void LiveDot::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    PulseClock::forget(this);
}

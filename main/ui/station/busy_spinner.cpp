// SPDX-License-Identifier: MIT
#include "ui/station/busy_spinner.h"

#include <cmath>

#include <QPainter>

#include "ui/design/theme.h"

// Draws a faint ring with a brighter arc turning on it. A timer that runs only between the show
// and hide events advances the angle and asks for a repaint, and painting just reads that angle.
BusySpinner::BusySpinner(double size, QWidget* parent) : QWidget(parent), m_size(size) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_tick.setInterval(50);
    connect(&m_tick, &QTimer::timeout, this, [this] {
        // 18 degrees every 50 ms makes a full turn in 20 ticks; 342 wraps to 0.
        m_angle = (m_angle + 18) % 360;
        update();
    });
}

QSize BusySpinner::sizeHint() const {
    const int side = static_cast<int>(std::ceil(m_size));
    return {side, side};
}

void BusySpinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    // Size 16 gives a pen of about 1.78; size 9 would give 1 and is raised to 1.5.
    const double pen = std::max(1.5, m_size / 9);
    const QRectF box = QRectF(QPointF(0, 0), QSizeF(m_size, m_size))
                           .adjusted(pen, pen, -pen, -pen)
                           .translated((width() - m_size) / 2, (height() - m_size) / 2);
    p.setPen(QPen(theme.stroke, pen));
    p.drawEllipse(box);
    p.setPen(QPen(theme.textDim, pen, Qt::SolidLine, Qt::RoundCap));
    // Qt counts sixteenths of a degree, counterclockwise, so the minus sign makes the arc turn
    // clockwise.
    p.drawArc(box, -m_angle * 16, 100 * 16);
}

void BusySpinner::showEvent(QShowEvent*) {
    m_tick.start();
}

void BusySpinner::hideEvent(QHideEvent*) {
    m_tick.stop();
}

// SPDX-License-Identifier: MIT
#include "ui/home/home_signal_bars.h"

#include <QPainter>

#include "ui/activity/activity_paint.h"
#include "ui/design/theme.h"
#include "ui/home/home_rules.h"

// Draws four bars, lit from the left as far as litBars says, either as a fixed-size widget or
// through the static paint, which another widget can call with its own painter to get the same
// picture.
SignalBars::SignalBars(double level, QWidget* parent) : QWidget(parent), m_level(level) {
    setFixedSize(sizeHint());
}

int SignalBars::lit() const {
    return litBars(m_level);
}

void SignalBars::paint(QPainter& p, double left, double bottom, double level, const Theme& theme) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int n = litBars(level);
    for (int i = 0; i < 4; ++i) {
        // Heights run 5, 8, 11 and 14, and the last bar ends at 15 + 3 = 18: exactly the 18 x 14
        // of sizeHint.
        const double h = 5 + 3 * i;
        p.setBrush(i < n ? theme.teal : withOpacity(primaryInk(theme), 0.14));
        p.drawRoundedRect(QRectF(left + i * 5, bottom - h, 3, h), 1, 1);
    }
    p.restore();
}

void SignalBars::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    paint(p, 0, height(), m_level, themeFor(this));
}

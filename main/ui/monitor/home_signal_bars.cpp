// SPDX-License-Identifier: MIT
#include "ui/monitor/home_signal_bars.h"

#include <QPainter>

#include "ui/design/theme.h"
#include "ui/monitor/activity_paint.h"
#include "ui/monitor/home_rules.h"

// Paints a level, fixed at construction, as four bars standing on the bottom edge, with the first
// lit() of them in colour and the rest faint.
SignalBars::SignalBars(double level, QWidget* parent) : QWidget(parent), m_level(level) {
    setFixedSize(sizeHint());
}

int SignalBars::lit() const {
    return litBars(m_level);
}

void SignalBars::paintEvent(QPaintEvent* /*event*/) {
    const Theme& theme = themeFor(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const int n = lit();
    for (int i = 0; i < 4; ++i) {
        // Heights run 5, 8, 11, 14 and the last bar ends at x = 3 * 5 + 3 = 18, which fills the 18
        // x 14 size exactly.
        const double h = 5 + 3 * i;
        p.setBrush(i < n ? theme.teal : withOpacity(primaryInk(theme), 0.14));
        p.drawRoundedRect(QRectF(i * 5, height() - h, 3, h), 1, 1);
    }
}

// SPDX-License-Identifier: MIT
#include "ui/activity/activity_hour_profile.h"

#include <QPainter>

#include "ui/activity/activity_paint.h"
#include "ui/design/theme.h"

// Draws hourly values as small rounded bars, in its own widget or on a painter supplied by the
// caller. Both ways go through the static paint, where hourProfileBars supplies each bar's
// rectangle, kind and opacity.
HourProfile::HourProfile(QWidget* parent) : QWidget(parent) {}

void HourProfile::setValues(WeekProfile values, const QColor& color) {
    m_values = std::move(values);
    m_color = color;
    update();
}

void HourProfile::paint(QPainter& painter, const QRectF& rect, const WeekProfile& values,
                        const QColor& color, const QColor& ink) {
    // The painter may be the caller's, so its pen, brush and hints are put back afterwards.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    for (const ProfileBar& bar : hourProfileBars(values, rect.width(), rect.height())) {
        painter.setBrush(bar.kind == ProfileBar::Kind::value ? withOpacity(color, bar.opacity)
                                                             : withOpacity(ink, bar.opacity));
        // Bars are computed from a zero origin and moved to the target here.
        painter.drawRoundedRect(bar.rect.translated(rect.topLeft()), 1, 1);
    }
    painter.restore();
}

void HourProfile::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    paint(p, rect(), m_values, m_color, primaryInk(themeFor(this)));
}

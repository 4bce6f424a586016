// SPDX-License-Identifier: MIT
#include "ui/activity/activity_paint.h"

#include <QFontMetricsF>
#include <QPainter>

#include "ui/design/theme.h"

// Picks the base ink for a theme and draws single lines of text around an anchor point. Both text
// helpers measure the string to build its box, and leave their font and pen set on the painter.
QColor primaryInk(const Theme& theme) {
    return theme.isDark ? QColor(Qt::white) : QColor(Qt::black);
}

void paintCentredText(QPainter& painter, QPointF centre, const QString& text, const QFont& font,
                      const QColor& color) {
    const QFontMetricsF fm(font);
    const double w = fm.horizontalAdvance(text);
    painter.setFont(font);
    painter.setPen(color);
    // One spare point on each side guards against clipping and keeps the centre: text 20 wide at x
    // 50 gets a box from 39 to 61.
    painter.drawText(
        QRectF(centre.x() - w / 2 - 1, centre.y() - fm.height() / 2, w + 2, fm.height()),
        Qt::AlignCenter | Qt::TextSingleLine, text);
}

void paintLeadingText(QPainter& painter, QPointF leadingMiddle, const QString& text,
                      const QFont& font, const QColor& color) {
    const QFontMetricsF fm(font);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRectF(leadingMiddle.x(), leadingMiddle.y() - fm.height() / 2,
                            fm.horizontalAdvance(text) + 2, fm.height()),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
}

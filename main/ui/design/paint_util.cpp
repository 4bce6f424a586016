// SPDX-License-Identifier: MIT
#include "ui/design/paint_util.h"

#include <QPainter>
#include <QPainterPath>

#include "ui/design/design_geometry.h"
#include "ui/design/theme.h"

// Draws the shared parts of controls and picks their shades from the theme. The focus ring is a
// panel with no fill, so both go through the same stroke code. The painting functions save and
// restore the painter, leaving the caller's pen, brush and font as they were.
void paintRoundedPanel(QPainter& painter, const QRectF& rect, double radius, const QColor& fill,
                       const QColor& stroke, double strokeWidth) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill.alpha() > 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(rect, radius, radius);
    }
    if (stroke.alpha() > 0 && strokeWidth > 0) {
        QPen pen(stroke, strokeWidth);
        pen.setJoinStyle(Qt::RoundJoin);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The pen is centred on its path, so the path's corner radius shrinks by half the stroke:
        // radius 8 with a stroke of 2 gives 7. The floor of 0 covers strokes wider than the
        // corner.
        const double r = std::max(0.0, radius - strokeWidth / 2);
        painter.drawRoundedRect(hairlineRect(rect, strokeWidth), r, r);
    }
    painter.restore();
}

QColor buttonFace(const Theme& theme) {
    return theme.isDark ? flatten(withOpacity(Qt::white, 0.13), theme.ink) : QColor(Qt::white);
}

QColor disabledButtonLabel(const Theme& theme) {
    return theme.isDark ? flatten(withOpacity(Qt::white, 0.42), buttonFace(theme))
                        : theme.textFaint;
}

void paintFocusRing(QPainter& painter, const QRectF& rect, double radius, const QColor& accent) {
    // The stroke lies inside the grown rect, so the ring runs from 1.5 outside the control's edge
    // to 0.5 inside it.
    paintRoundedPanel(painter, rect.adjusted(-1.5, -1.5, 1.5, 1.5), radius + 1.5, Qt::transparent,
                      withOpacity(accent, 0.7), 2.0);
}

void paintTextLine(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                   const QColor& color, Qt::Alignment align) {
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(rect, int(align) | Qt::TextSingleLine, text);
    painter.restore();
}

QColor pressOverlay(const Theme& theme, bool pressed) {
    const QColor base = theme.isDark ? QColor(Qt::white) : QColor(Qt::black);
    return withOpacity(base, pressed ? 0.10 : 0.04);
}

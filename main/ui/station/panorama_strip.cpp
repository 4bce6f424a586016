// SPDX-License-Identifier: MIT
#include "ui/station/panorama_strip.h"

#include <algorithm>
#include <cmath>

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/station_overview_rules.h"

namespace {

double headingHeight() {
    return std::ceil(QFontMetricsF(TypeScale::captionStrong()).height());
}

}  // namespace

PanoramaStrip::PanoramaStrip(const StationLive::Panorama& p, QWidget* parent)
    : QWidget(parent), m_p(p) {
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

void PanoramaStrip::setPanorama(const StationLive::Panorama& p) {
    if (p.key != m_p.key) {
        m_hover.reset();
    }
    m_p = p;
    update();
}

QRectF PanoramaStrip::stripRect() const {
    const double top = headingHeight() + Space::xxs;
    return {0, top, double(width()), kStripHeight};
}

QSize PanoramaStrip::sizeHint() const {
    return {320, int(std::ceil(headingHeight() + Space::xxs + kStripHeight))};
}

QSize PanoramaStrip::minimumSizeHint() const {
    return {120, sizeHint().height()};
}

double PanoramaStrip::fractionAt(double x) const {
    return std::clamp(x / std::max(1.0, stripRect().width()), 0.0, 1.0);
}

void PanoramaStrip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Theme& theme = themeFor(this);
    const double head = headingHeight();
    const QRectF heading(0, 0, width(), head);
    paintTextLine(p, heading, m_p.name, TypeScale::captionStrong(), theme.textPrimary);
    paintTextLine(p, heading, stripRangeText(m_p, m_hover), designFont(11, QFont::Normal, true),
                  m_hover ? theme.textDim : theme.textFaint, Qt::AlignRight | Qt::AlignVCenter);

    const QRectF strip = stripRect();
    QPainterPath clip;
    clip.addRoundedRect(strip, Radius::small, Radius::small);
    p.setClipPath(clip);
    p.fillRect(strip, theme.scope);
    const size_t n = m_p.levels.size();
    if (n >= 2) {
        const double w = strip.width();
        const double h = strip.height();
        QPainterPath outline(QPointF(0, h));
        for (size_t k = 0; k < n; ++k) {
            outline.lineTo(double(k) * w / double(n - 1),
                           stripLevelY(double(m_p.levels[k]), m_p.floor, h));
        }
        outline.lineTo(w, h);
        outline.closeSubpath();
        outline.translate(strip.topLeft());
        QLinearGradient gradient(strip.topLeft(), strip.bottomLeft());
        gradient.setColorAt(0, withOpacity(theme.teal, 0.55));
        gradient.setColorAt(1, withOpacity(theme.teal, 0.08));
        p.fillPath(outline, gradient);
    }
    if (m_hover) {
        const double x = strip.left() + *m_hover * strip.width();
        p.setPen(QPen(withOpacity(theme.textPrimary, 0.5), 1));
        p.drawLine(QPointF(x, strip.top()), QPointF(x, strip.bottom()));
    }
}

void PanoramaStrip::mouseMoveEvent(QMouseEvent* event) {
    if (stripRect().contains(event->position())) {
        m_hover = fractionAt(event->position().x());
    } else {
        m_hover.reset();
    }
    update();
}

void PanoramaStrip::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && stripRect().contains(event->position())) {
        emit picked(stripPick(m_p, fractionAt(event->position().x())));
    }
}

void PanoramaStrip::leaveEvent(QEvent*) {
    m_hover.reset();
    update();
}

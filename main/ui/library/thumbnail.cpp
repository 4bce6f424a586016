// SPDX-License-Identifier: MIT
#include "ui/library/thumbnail.h"

#include <cmath>
#include <numbers>

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/library/spinner_clock.h"
#include "ui/library/thumbnail_cache.h"

// Shows one recording's picture with a playhead over it, and lends its drawing to others through
// the static paint and paintSpinner. The setters only store a value and ask for a repaint;
// paintEvent fetches the picture from the cache each time and decides there whether to spin. That
// decision is kept in m_spinning, which the clock's tick reads, so a widget showing a picture is
// not repainted for nothing.
Thumbnail::Thumbnail(ThumbnailCache* cache, QWidget* parent) : QWidget(parent), m_cache(cache) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
    connect(cache, &ThumbnailCache::changed, this, [this](const QUuid& id) {
        if (id == m_id) {
            update();
        }
    });
    connect(SpinnerClock::shared(), &SpinnerClock::ticked, this, [this] {
        if (m_spinning) {
            update();
        }
    });
}

void Thumbnail::setRecording(const QUuid& id) {
    m_id = id;
    update();
}

void Thumbnail::setRenderPending(bool pending) {
    if (pending != m_renderPending) {
        m_renderPending = pending;
        update();
    }
}

void Thumbnail::setPlayhead(std::optional<double> x) {
    if (x != m_playhead) {
        m_playhead = x;
        update();
    }
}

void Thumbnail::paint(QPainter& painter, const QRectF& rect, double radius, const QImage& image,
                      bool spinning, const Theme& theme, int step) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(rect, radius, radius);
    // Clips the picture and the empty plate alike to the rounded corners; restore() lifts the clip
    // again.
    painter.setClipPath(clip);
    if (image.isNull()) {
        painter.fillRect(rect, theme.scope);
        if (spinning) {
            // The radius follows the height up to a limit: a plate 28 high gives 7.84, anything
            // from about 29 up gives 8.
            paintSpinner(painter, rect.center(), std::min(rect.height() * 0.28, 8.0),
                         QColor(255, 255, 255, 170), step);
        }
    } else {
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // The picture is stretched to fill the rectangle, whatever its proportions.
        painter.drawImage(rect, image);
    }
    painter.restore();
}

void Thumbnail::paintSpinner(QPainter& painter, const QPointF& centre, double radius,
                             const QColor& color, int step) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const int steps = SpinnerClock::kSteps;
    for (int i = 0; i < steps; ++i) {
        // Angles grow clockwise on screen, so the bright spoke turns clockwise as step grows.
        const double angle = i * 2.0 * std::numbers::pi / steps;
        // At step 0, spoke 0 gives (-1 % 8 + 8) % 8 = 7, full strength; spoke 1 gives 0, a quarter
        // of it; spoke 7 gives 6. So the tail fades behind the bright spoke. Adding steps is
        // needed because % keeps the minus sign in C++.
        const int fade = ((i - step - 1) % steps + steps) % steps;  // steps - 1: the brightest
        QColor spoke = color;
        spoke.setAlphaF(color.alphaF() * (0.25 + 0.75 * fade / (steps - 1.0)));
        QPen pen(spoke, std::max(1.0, radius * 0.22), Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        const QPointF direction(std::cos(angle), std::sin(angle));
        painter.drawLine(centre + direction * radius * 0.45, centre + direction * radius);
    }
    painter.restore();
}

void Thumbnail::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = themeFor(this);
    // Inset by half a pixel, so the border's line, 1 wide, falls on whole pixels and is not cut
    // off at the widget's edge.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QImage image;
    bool spinning = false;
    if (!m_id.isNull()) {
        image = m_cache->image(m_id);
        spinning = image.isNull() && m_renderPending;
    }
    m_spinning = spinning;
    paint(p, r, Radius::medium, image, spinning, theme,
          spinning ? SpinnerClock::shared()->step() : 0);
    // In the widget's pixels, not a fraction. It goes over the picture but under the border, which
    // is drawn last.
    if (m_playhead) {
        p.fillRect(QRectF(*m_playhead, 0, 1.5, height()), Qt::white);
    }
    p.setRenderHint(QPainter::Antialiasing);
    paintRoundedPanel(p, r, Radius::medium, Qt::transparent, theme.stroke, 1.0);
}

void Thumbnail::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Reports the raw x in the widget; turning it into a time takes the width and the
        // duration, as in seekTime.
        Q_EMIT clicked(event->position().x());
    }
    QWidget::mousePressEvent(event);
}

// SPDX-License-Identifier: MIT
#include "ui/listen/waterfall_view.h"

#include <algorithm>
#include <cmath>

#include <QMouseEvent>
#include <QPainter>

#include "core/engine/radio_engine.h"
#include "ui/design/theme.h"
#include "ui/listen/passband_overlay.h"

WaterfallView::WaterfallView(RadioEngine& radio, bool snapshotting, QWidget* parent)
    : QWidget(parent), m_radio(radio) {
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!snapshotting)
        m_gestures.emplace(radio);
    for (auto signal : {&RadioEngine::waterfallRevisionChanged, &RadioEngine::frequencyChanged,
                        &RadioEngine::bandwidthChanged, &RadioEngine::modeChanged}) {
        connect(&m_radio, signal, this, qOverload<>(&QWidget::update));
    }
}

bool WaterfallView::event(QEvent* event) {
    if (m_gestures && (event->type() == QEvent::Wheel || event->type() == QEvent::NativeGesture)) {
        if (m_gestures->handle(event))
            return true;
    }
    return QWidget::event(event);
}

void WaterfallView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && width() > 0 && rect().contains(event->pos())) {
        m_radio.tune(event->position().x() / width());
    }
}

void WaterfallView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const Theme& theme = themeFor(this);
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    painter.fillRect(rect(), theme.scope);
    const qreal dpr = std::max<qreal>(1, devicePixelRatioF());
    const WaterfallBuffer& buffer = m_radio.waterfall();
    m_ring.sync(buffer, m_radio.waterfallRevision(),
                std::max(1, static_cast<int>(std::ceil(w * dpr))));
    const QImage& image = m_ring.image();
    if (!image.isNull()) {
        // Storage order: rows top() .. end are the newest part, then 0 .. top() - 1.
        const int rows = image.height();
        const int top = m_ring.top();
        const double first = h * (rows - top) / rows;
        painter.drawImage(QRectF(0, 0, w, first), image, QRectF(0, top, image.width(), rows - top));
        if (top > 0) {
            painter.drawImage(QRectF(0, first, w, h - first), image,
                              QRectF(0, 0, image.width(), top));
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    paintPassband(painter, m_radio, QSizeF(w, h), theme);
}

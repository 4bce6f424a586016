// SPDX-License-Identifier: MIT
#include "ui/listen/waterfall_view.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include <QMouseEvent>
#include <QPainter>

#include "core/engine/radio_engine.h"
#include "ui/design/theme.h"
#include "ui/listen/passband_overlay.h"
#include "ui/listen/plot_paint.h"

// Paints the waterfall in two steps: the ring supplies rows already scaled to the device width,
// and paintEvent picks one of them for each device row to fit the height. The engine's signals
// only request a repaint; the pixels and the revision are read from the engine during the paint
// itself. Mouse and gesture input changes the engine, not the view.
WaterfallView::WaterfallView(RadioEngine& radio, bool snapshotting, QWidget* parent)
    : QWidget(parent), m_radio(radio) {
    setMinimumSize(1, 1);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // The picture or the plain fill covers the whole view, so Qt needn't clear the background
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!snapshotting) {
        m_gestures.emplace(radio);
    }
    for (auto signal : {&RadioEngine::waterfallRevisionChanged, &RadioEngine::frequencyChanged,
                        &RadioEngine::bandwidthChanged, &RadioEngine::modeChanged}) {
        connect(&m_radio, signal, this, qOverload<>(&QWidget::update));
    }
}

bool WaterfallView::event(QEvent* event) {
    // Gestures are tried first; an event they don't use, such as a wheel turn without Ctrl, gets
    // the normal widget handling.
    if (m_gestures && (event->type() == QEvent::Wheel || event->type() == QEvent::NativeGesture)) {
        if (m_gestures->handle(event)) {
            return true;
        }
    }
    return QWidget::event(event);
}

void WaterfallView::mouseReleaseEvent(QMouseEvent* event) {
    // A release outside the view cancels the click. The engine is given a fraction of the width: x
    // = 300 in a view 1200 wide is 0.25.
    if (event->button() == Qt::LeftButton && width() > 0 && rect().contains(event->pos())) {
        m_radio.tune(event->position().x() / width());
    }
}

void WaterfallView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    const Theme& theme = themeFor(this);
    const double w = std::max(1, width());
    const double h = std::max(1, height());
    const qreal dpr = std::max<qreal>(1, devicePixelRatioF());
    const WaterfallBuffer& buffer = m_radio.waterfall();
    // Must run before image() and top() are read, since it may replace the image. The width is in
    // device pixels: 801 at a ratio of 1.25 gives 1002.
    m_ring.sync(buffer, m_radio.waterfallRevision(),
                std::max(1, static_cast<int>(std::ceil(w * dpr))));
    const QImage& image = m_ring.image();
    if (image.isNull()) {
        plot_paint::fillTall(painter, rect(), theme.scope);
    } else {
        const int rows = image.height();
        const int top = m_ring.top();
        const QSize device(image.width(), std::max(1, static_cast<int>(std::ceil(h * dpr))));
        // The rows go straight into the window's pixels when the painter allows it, and
        // otherwise into m_display, which is then copied.
        QImage direct = plot_paint::directFrame(painter, size(), image.format());
        // The row copies below write image.width() pixels each, so a direct frame is used only if
        // its size matches exactly.
        const bool inPlace = !direct.isNull() && direct.size() == device;
        if (!inPlace && m_display.size() != device) {
            m_display = QImage(device, QImage::Format_ARGB32_Premultiplied);
        }
        QImage& out = inPlace ? direct : m_display;
        const auto bytes = static_cast<size_t>(image.width()) * sizeof(QRgb);
        // Display row y shows the ring row whose age (0 = newest, at the top) lies under its
        // centre.
        for (int y = 0; y < device.height(); ++y) {
            // With 4 ring rows on 8 device rows, y = 0 gives age 0 and y = 7 gives 60 / 16 = 3.
            // The age stays below the row count, and the modulo then wraps it round the ring.
            const int age = static_cast<int>((static_cast<int64_t>(2 * y + 1) * rows)
                                             / (2 * static_cast<int64_t>(device.height())));
            std::memcpy(out.scanLine(y), image.constScanLine((top + age) % rows), bytes);
        }
        if (!inPlace) {
            m_display.setDevicePixelRatio(dpr);
            // Opaque pixels: copied, not blended.
            plot_paint::drawOpaqueFrame(painter, m_display);
        }
    }
    painter.setRenderHint(QPainter::Antialiasing);
    paintPassband(painter, m_radio, QSizeF(w, h), theme);
}

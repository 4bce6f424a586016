// SPDX-License-Identifier: MIT
#include "ui/listen/paint_cache.h"

#include <algorithm>
#include <cmath>

#include <QPainter>

// Repaints the cached image only when its key, pixel size or pixel ratio no longer matches, then
// copies it to the painter.
void PaintCache::draw(QPainter& painter, QSize size, const QString& key,
                      const std::function<void(QPainter&)>& paint) {
    const QPaintDevice* device = painter.device();
    const qreal dpr = device != nullptr ? std::max<qreal>(1, device->devicePixelRatioF()) : 1.0;
    // Rounded up so a fractional ratio cuts off no edge: 33 at 1.25 is 41.25, so 42 pixels.
    const QSize pixels(std::max(1, static_cast<int>(std::ceil(size.width() * dpr))),
                       std::max(1, static_cast<int>(std::ceil(size.height() * dpr))));
    if (key != m_key || m_image.size() != pixels || m_image.devicePixelRatio() != dpr) {
        m_key = key;
        m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(dpr);
        m_image.fill(Qt::transparent);
        QPainter p(&m_image);
        paint(p);
    }
    painter.drawImage(QPointF(0, 0), m_image);
}

// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_glyphs.h"

#include <cmath>

#include <QHash>
#include <QPainter>
#include <QPixmap>

#include "ui/design/icons.h"

// Looks the symbol up in a cache shared by all calls, renders it on a miss, and draws it shifted
// to whole device pixels.
void paintCachedGlyph(QPainter& painter, const QRectF& box, const QString& name,
                      const QColor& color) {
    static QHash<QString, QPixmap> cache;
    const double dpr = painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
    const QString key =
        QStringLiteral("%1|%2|%3|%4").arg(name).arg(color.rgba()).arg(box.width()).arg(dpr);
    auto it = cache.find(key);
    if (it == cache.end()) {
        it = cache.insert(key, Icons::pixmap(name, color, box.width(), dpr));
    }
    const QPointF origin = painter.deviceTransform().map(box.topLeft());
    const QPointF snapped(std::round(origin.x()), std::round(origin.y()));
    // The shift is in device pixels, so it is divided by dpr: an origin of 10.4 at dpr 2 moves by
    // -0.4 / 2 = -0.2.
    painter.drawPixmap(box.topLeft() + (snapped - origin) / dpr, *it);
}

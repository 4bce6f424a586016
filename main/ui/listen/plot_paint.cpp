// SPDX-License-Identifier: MIT
#include "ui/listen/plot_paint.h"

#include <algorithm>
#include <cmath>

#include <QBrush>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QRegion>
#include <QTransform>

namespace plot_paint {

namespace {

// The engine counts spans, one per row for a plain copy or fill, up to three with antialiased
// edges (two partly covered pixels around the run); it takes the pool from 96 spans up.
constexpr int kBandRows = 64;
constexpr int kSmoothBandRows = 24;

qreal painterRatio(const QPainter& painter) {
    const QPaintDevice* device = painter.device();
    return device != nullptr ? std::max<qreal>(1, device->devicePixelRatioF()) : 1.0;
}

// The image the painter finally writes to, or null.
const QImage* targetImage(const QPainter& painter) {
    const QPaintEngine* engine = painter.paintEngine();
    const QPaintDevice* device = engine != nullptr ? engine->paintDevice() : nullptr;
    if (device == nullptr || device->devType() != QInternal::Image) {
        return nullptr;
    }
    return static_cast<const QImage*>(device);
}

bool opaqueFormat(QImage::Format format) {
    return format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
           || format == QImage::Format_ARGB32_Premultiplied;
}

}  // namespace

QImage directFrame(QPainter& painter, QSize size, QImage::Format format) {
    const QImage* target = targetImage(painter);
    if (target == nullptr || !opaqueFormat(target->format()) || !opaqueFormat(format)
        || size.isEmpty()) {
        return {};
    }
    // Logical pixels map to whole device pixels: scaled by the target's pixel ratio, then moved.
    const QTransform transform = painter.deviceTransform();
    const qreal dpr = std::max<qreal>(1, target->devicePixelRatio());
    if (transform.type() > QTransform::TxScale || transform.m11() != dpr
        || transform.m22() != dpr) {
        return {};
    }
    const QPointF origin = transform.map(QPointF(0, 0));
    const QPoint at(static_cast<int>(std::lround(origin.x())),
                    static_cast<int>(std::lround(origin.y())));
    if (QPointF(at) != origin) {
        return {};
    }
    const QRect area(at, QSize(static_cast<int>(std::ceil(size.width() * dpr)),
                               static_cast<int>(std::ceil(size.height() * dpr))));
    if (!target->rect().contains(area)) {
        return {};
    }
    // The engine's clip in device pixels: the paint event's region (the system clip) and any clip
    // the painter set.
    const QPaintEngine* engine = painter.paintEngine();
    const QRegion system = engine->systemClip();
    if (!system.isEmpty() && !(QRegion(area) - system).isEmpty()) {
        return {};
    }
    if (painter.hasClipping() && !(QRegion(area) - transform.map(painter.clipRegion())).isEmpty()) {
        return {};
    }
    // The pixels are only ever written through this image; the target stays the painter's.
    auto* bits =
        const_cast<uchar*>(target->constBits()) + area.y() * target->bytesPerLine() + area.x() * 4;
    QImage view(bits, area.width(), area.height(), target->bytesPerLine(), format);
    view.setDevicePixelRatio(dpr);
    return view;
}

void drawOpaqueFrame(QPainter& painter, const QImage& frame) {
    if (frame.isNull()) {
        return;
    }
    const qreal dpr = frame.devicePixelRatio();
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    const QImage* target = targetImage(painter);
    const QImage::Format format = target != nullptr ? target->format() : QImage::Format_Invalid;
    if (frame.depth() == 32 && opaqueFormat(format)) {
        // Opaque pixels read the same in all three formats: viewed in the target's own format,
        // the engine copies rows instead of converting them.
        QImage view(frame.constBits(), frame.width(), frame.height(), frame.bytesPerLine(), format);
        view.setDevicePixelRatio(dpr);
        painter.drawImage(QPointF(0, 0), view);
    } else {
        for (int y = 0; y < frame.height(); y += kBandRows) {
            const int rows = std::min(kBandRows, frame.height() - y);
            painter.drawImage(QRectF(0, y / dpr, frame.width() / dpr, rows / dpr), frame,
                              QRectF(0, y, frame.width(), rows));
        }
    }
    painter.restore();
}

void fillTall(QPainter& painter, const QRectF& area, const QBrush& brush) {
    if (area.isEmpty()) {
        return;
    }
    const qreal dpr = painterRatio(painter);
    const int bandRows =
        painter.testRenderHint(QPainter::Antialiasing) ? kSmoothBandRows : kBandRows;
    const double top = area.top() * dpr;
    const double bottom = area.bottom() * dpr;
    double y = top;
    while (y < bottom) {
        const double next = std::min(bottom, (std::floor(y / bandRows) + 1) * bandRows);
        painter.fillRect(QRectF(area.left(), y / dpr, area.width(), (next - y) / dpr), brush);
        y = next;
    }
}

}  // namespace plot_paint

// SPDX-License-Identifier: MIT
#include "ui/station/remote_scope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/common/formatters.h"
#include "core/station/remote_listener.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/remote_panel_rules.h"

RemoteScope::RemoteScope(RemoteListener* listener, QWidget* parent)
    : QWidget(parent), m_listener(listener) {
    setMouseTracking(true);
    setCursor(Qt::CrossCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_throttle.setSingleShot(true);
    m_throttle.setInterval(kMinRepaintMs);
    connect(&m_throttle, &QTimer::timeout, this, [this] {
        if (m_pending) {
            m_pending = false;
            update();
            m_throttle.start();
        }
    });
    if (m_listener) {
        for (auto signal :
             {&RemoteListener::spectrumChanged, &RemoteListener::waterfallRevisionChanged,
              &RemoteListener::frequencyChanged, &RemoteListener::bandwidthChanged,
              &RemoteListener::modeChanged, &RemoteListener::statusChanged}) {
            connect(m_listener, signal, this, &RemoteScope::scheduleRepaint);
        }
    }
}

QSize RemoteScope::sizeHint() const {
    return {600, 300};
}

QSize RemoteScope::minimumSizeHint() const {
    return {200, 160};
}

void RemoteScope::scheduleRepaint() {
    ++m_repaints;
    if (m_throttle.isActive()) {
        m_pending = true;
        return;
    }
    update();
    m_throttle.start();
}

ScopeSpan RemoteScope::span() const {
    if (!m_listener) {
        return scopeSpan(0, 2.4e6, 0, width());
    }
    const auto& status = m_listener->status();
    return scopeSpan(status.centre, status.rate, m_listener->frequency(), width());
}

double RemoteScope::frequencyAt(double x) const {
    const DemodMode mode = m_listener ? m_listener->mode() : DemodMode(DemodMode::nfm);
    return snapToStep(span().hzAt(x), mode);
}

void RemoteScope::paintSpectrum(QPainter& p, const QRectF& area) const {
    static const std::vector<float> kNone;
    const std::vector<float>& levels = m_listener ? m_listener->spectrum() : kNone;
    const LevelWindow window = levelWindow(spectrumFloor(levels));
    const double range = window.top - window.bottom;
    const double w = area.width();
    const double h = area.height();
    p.setPen(QPen(QColor(255, 255, 255, 15), 0.5));
    for (double level = window.bottom; level <= window.top; level += 10) {
        const double y = area.top() + (1 - (level - window.bottom) / range) * h;
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    const size_t n = levels.size();
    if (n < 2) {
        return;
    }
    auto yOf = [&](size_t i) {
        const double v = levels[i];
        const double f = std::isfinite(v) ? std::clamp((v - window.bottom) / range, 0.0, 1.0) : 0.0;
        return area.top() + (1 - f) * h;
    };
    const Theme& theme = themeFor(this);
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;

    // The fill, one device-pixel column at a time. A path through every bin fills ten to a
    // hundred times slower: a noisy trace crosses each scan line hundreds of times.
    QLinearGradient gradient(area.topLeft(), area.bottomLeft());
    gradient.setColorAt(0, withOpacity(theme.teal, 0.3));
    gradient.setColorAt(1, withOpacity(theme.blue, 0.02));
    const QBrush fill(gradient);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    const int columns = std::max(1, int(std::ceil(w * dpr)));
    for (int c = 0; c < columns; ++c) {
        const double x = c / dpr;
        const double y = yOf(std::min(n - 1, size_t(std::lround(x / w * double(n - 1)))));
        p.fillRect(QRectF(area.left() + x, y, 1 / dpr, area.bottom() - y), fill);
    }
    p.restore();

    // The trace with a cosmetic hairline: a 1 pt geometric pen over thousands of short segments
    // takes the stroker hundreds of milliseconds at DPR 2. Two device pixels give it 1 pt.
    QPolygonF trace;
    trace.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i) {
        trace << QPointF(area.left() + double(i) * w / double(n - 1), yOf(i));
    }
    QPen pen(theme.teal, 1);
    pen.setCosmetic(true);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawPolyline(trace);
    if (dpr >= 1.5) {
        p.drawPolyline(trace.translated(0, 1 / dpr));
    }
}

void RemoteScope::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const Theme& theme = themeFor(this);
    const QRectF all(0, 0, width(), height());
    // No clip path: clipping to a path makes every later fill go through a mask (measured ten
    // times slower at DPR 2). The corners are painted over with the ground at the end instead.
    p.fillRect(all, theme.scope);
    p.setRenderHint(QPainter::Antialiasing);

    const double specH = std::max(90.0, 0.38 * all.height());
    paintSpectrum(p, QRectF(0, 0, all.width(), specH));
    p.setPen(QPen(theme.stroke, 1));
    p.drawLine(QPointF(0, specH + 0.5), QPointF(all.width(), specH + 0.5));
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : devicePixelRatioF();
    const QRectF fall(0, specH + 1, all.width(), std::max(0.0, all.height() - specH - 1));
    updateWaterfall(QSize(int(std::ceil(fall.width() * dpr)), int(std::ceil(fall.height() * dpr))),
                    dpr);
    if (!m_waterfall.isNull()) {
        p.drawImage(fall.topLeft(), m_waterfall);
    }

    // The listened channel.
    if (m_listener) {
        const ScopeSpan s = span();
        const QColor accent = theme.teal;
        const PassbandRect band = passbandRect(
            s, passband(m_listener->frequency(), m_listener->bandwidth(), m_listener->mode()));
        p.fillRect(QRectF(band.x, 0, band.width, all.height()), withOpacity(accent, 0.16));
        p.fillRect(QRectF(s.xOf(m_listener->frequency()) - 0.5, 0, 1, all.height()),
                   withOpacity(accent, 0.9));
        if (m_hover) {
            p.fillRect(QRectF(*m_hover - 0.5, 0, 1, all.height()), QColor(255, 255, 255, 89));
            const QString text = formatMHz(frequencyAt(*m_hover), 4);
            const QFont font = designFont(11, QFont::Normal, true);
            const QFontMetricsF metrics(font);
            const QRectF box(readoutX(*m_hover, all.width()), 6,
                             metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
            paintRoundedPanel(p, box, 4, QColor(40, 44, 52, 200), QColor(255, 255, 255, 40));
            paintTextLine(p, box, text, font, QColor(255, 255, 255, 235), Qt::AlignCenter);
        }
        const ScopeAxis axis = scopeAxis(s);
        const QRectF row(Space::xs, 4, all.width() - 2 * Space::xs,
                         QFontMetricsF(TypeScale::micro()).height());
        const QColor label(255, 255, 255, 115);
        const QFont micro = designFont(10, QFont::Medium, true);
        paintTextLine(p, row, axis.left, micro, label, Qt::AlignLeft | Qt::AlignVCenter);
        paintTextLine(p, row, axis.centre, micro, label, Qt::AlignHCenter | Qt::AlignVCenter);
        paintTextLine(p, row, axis.right, micro, label, Qt::AlignRight | Qt::AlignVCenter);
    }
    QPainterPath corners;
    corners.addRect(all);
    QPainterPath rounded;
    rounded.addRoundedRect(all, Radius::medium, Radius::medium);
    p.fillPath(corners.subtracted(rounded), theme.ink);
    paintRoundedPanel(p, all, Radius::medium, Qt::transparent, theme.stroke);
}

void RemoteScope::updateWaterfall(const QSize& deviceSize, qreal dpr) {
    if (!m_listener || deviceSize.isEmpty()) {
        m_waterfall = QImage();
        return;
    }
    const int revision = m_listener->waterfallRevision();
    if (revision == m_waterfallRevision && m_waterfall.size() == deviceSize
        && m_waterfall.devicePixelRatio() == dpr) {
        return;
    }
    const QImage source = m_listener->waterfallImage();
    if (source.isNull() || source.height() == 0) {
        m_waterfall = QImage();
        return;
    }
    // Scaling the whole picture smoothly costs ~20 ms a frame at DPR 2. Between two frames only
    // the newest rows differ: scroll the scaled copy down and scale just those into the top.
    // The fraction of a device row left over is carried to the next frame.
    const int added = revision - m_waterfallRevision;
    const double rowHeight = double(deviceSize.height()) / source.height();
    const double exact = added * rowHeight + m_rowCarry;
    const bool whole = m_waterfall.size() != deviceSize || m_waterfall.devicePixelRatio() != dpr
                       || m_waterfallRevision < 0 || added <= 0 || added >= source.height()
                       || exact >= deviceSize.height() / 2.0;
    if (whole) {
        m_waterfall = QImage(deviceSize, QImage::Format_ARGB32_Premultiplied);
        m_waterfall.setDevicePixelRatio(dpr);
        QPainter p(&m_waterfall);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF(QPointF(0, 0), QSizeF(deviceSize) / dpr), source);
        m_rowCarry = 0;
    } else {
        const int shift = int(std::floor(exact));
        m_rowCarry = exact - shift;
        if (shift > 0) {
            const qsizetype line = m_waterfall.bytesPerLine();
            uchar* bits = m_waterfall.bits();
            std::memmove(bits + shift * line, bits,
                         size_t(deviceSize.height() - shift) * size_t(line));
            QPainter p(&m_waterfall);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 0, deviceSize.width() / dpr, shift / dpr), source,
                        QRectF(0, 0, source.width(), added));
        }
    }
    m_waterfallRevision = revision;
}

void RemoteScope::mouseMoveEvent(QMouseEvent* event) {
    m_hover = event->position().x();
    update();
}

void RemoteScope::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_listener) {
        m_listener->tune(frequencyAt(event->position().x()), std::nullopt, std::nullopt);
    }
}

void RemoteScope::leaveEvent(QEvent*) {
    m_hover.reset();
    update();
}

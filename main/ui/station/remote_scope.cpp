// SPDX-License-Identifier: MIT
#include "ui/station/remote_scope.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include "core/common/formatters.h"
#include "core/station/remote_listener.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/station/remote_panel_rules.h"
#include "ui/station/scope_raster_rules.h"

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
            repaintNow();
            m_throttle.start();
        }
    });
    if (m_listener) {
        for (auto signal : {&RemoteListener::frequencyChanged, &RemoteListener::bandwidthChanged,
                            &RemoteListener::modeChanged}) {
            connect(m_listener, signal, this, [this] { scheduleRepaint(true); });
        }
        // Every status report comes here; only a moved capture moves what the scope shows.
        connect(m_listener, &RemoteListener::statusChanged, this, [this] {
            const auto& status = m_listener->status();
            const std::pair<double, double> capture{status.centre, status.rate};
            scheduleRepaint(capture != m_capture);
            m_capture = capture;
        });
        connect(m_listener, &RemoteListener::waterfallRevisionChanged, this,
                [this] { scheduleRepaint(false); });
        connect(m_listener, &RemoteListener::spectrumChanged, this, [this] {
            m_spectrumStale = true;
            scheduleRepaint(false);
        });
    }
}

QSize RemoteScope::sizeHint() const {
    // No more than its least: the panel hands the scope whatever the notice and the card leave.
    return {600, 160};
}

QSize RemoteScope::minimumSizeHint() const {
    return {200, 160};
}

void RemoteScope::scheduleRepaint(bool whole) {
    ++m_repaints;
    m_wholePending = m_wholePending || whole;
    if (m_throttle.isActive()) {
        m_pending = true;
        return;
    }
    repaintNow();
    m_throttle.start();
}

void RemoteScope::repaintNow() {
    // A hidden scope keeps nothing up to date: its first paint when shown brings everything.
    if (!isVisible()) {
        return;
    }
    const QRegion dirty = prepareFrame(devicePixelRatioF());
    if (!dirty.isEmpty()) {
        update(dirty);
    }
}

QRegion RemoteScope::prepareFrame(qreal dpr) {
    const Layout layout = layoutFor(dpr);
    const bool rebuilt = !(layout == m_layout);
    if (rebuilt) {
        rebuildLayers(layout);
    }
    const QRegion spectrum = updateSpectrum();
    const bool moved = updateWaterfall();
    if (rebuilt || m_wholePending) {
        m_wholePending = false;
        return rect();
    }
    // From device pixels to the widget's, rounded outwards.
    QRegion dirty;
    auto add = [&](const QRect& device) {
        const int left = int(std::floor(device.left() / dpr));
        const int top = int(std::floor(device.top() / dpr));
        const int right = int(std::ceil((device.right() + 1) / dpr));
        const int bottom = int(std::ceil((device.bottom() + 1) / dpr));
        dirty += QRect(left, top, right - left, bottom - top);
    };
    for (const QRect& piece : spectrum) {
        add(piece);
    }
    if (moved) {
        const int fallTop = m_layout.spectrum + m_layout.divider;
        add(QRect(0, fallTop, m_layout.size.width(), m_layout.size.height() - fallTop));
    }
    return dirty;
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

namespace {

// Draws an image of device pixels with its top left at a device position. The painter's pixel
// ratio is undone for it, so the raster engine copies rows instead of resampling the image.
void drawDeviceImage(QPainter& p, qreal dpr, QPoint at, const QImage& image, const QRect& source) {
    p.save();
    p.scale(1 / dpr, 1 / dpr);
    p.drawImage(at, image, source);
    p.restore();
}

// Fills a full-height strip without antialiasing, in bands of 64 device rows: for a taller
// area the raster engine hands the rows to its thread pool, and waking the pool costs more
// than the fill itself (measured ~0.6 ms against ~0.03 ms for a 1 pt line at DPR 2).
void fillTall(QPainter& p, qreal dpr, const QRectF& area, const QColor& colour) {
    const double band = 64 / dpr;
    const bool smooth = p.testRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::Antialiasing, false);
    for (double y = area.top(); y < area.bottom(); y += band) {
        p.fillRect(QRectF(area.left(), y, area.width(), std::min(band, area.bottom() - y)), colour);
    }
    p.setRenderHint(QPainter::Antialiasing, smooth);
}

// Keeps of a layer only the tiles that hold anything, each cut to the box of its pixels that are
// not transparent: along the straight edges the frame is a line one or two pixels thick, so
// blending the whole strips every frame cost ten times what these pieces do.
template <typename Piece>
void keepOpaqueTiles(const QImage& image, QPoint at, std::vector<Piece>& out) {
    constexpr int kTile = 256;
    for (int top = 0; top < image.height(); top += kTile) {
        for (int left = 0; left < image.width(); left += kTile) {
            const int right = std::min(image.width(), left + kTile);
            const int bottom = std::min(image.height(), top + kTile);
            QRect box;
            for (int y = top; y < bottom; ++y) {
                const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
                for (int x = left; x < right; ++x) {
                    if (qAlpha(line[x]) != 0) {
                        box |= QRect(x, y, 1, 1);
                    }
                }
            }
            if (!box.isEmpty()) {
                out.push_back({at + box.topLeft(), image.copy(box)});
            }
        }
    }
}

}  // namespace

RemoteScope::Layout RemoteScope::layoutFor(qreal dpr) const {
    const Theme& theme = themeFor(this);
    Layout layout;
    layout.dpr = dpr;
    layout.size = QSize(int(std::lround(width() * dpr)), int(std::lround(height() * dpr)));
    const double spectrum = std::max(90.0, 0.38 * height());
    layout.spectrum = std::clamp(int(std::lround(spectrum * dpr)), 0, layout.size.height());
    layout.divider =
        std::min(layout.size.height() - layout.spectrum, std::max(1, int(std::lround(dpr))));
    layout.scope = theme.scope.rgba();
    layout.stroke = theme.stroke.rgba();
    layout.ink = theme.ink.rgba();
    layout.teal = theme.teal.rgba();
    layout.blue = theme.blue.rgba();
    return layout;
}

void RemoteScope::rebuildLayers(const Layout& layout) {
    m_layout = layout;
    const Theme& theme = themeFor(this);
    const qreal dpr = layout.dpr;
    const int rows = layout.spectrum;

    // One column of the spectrum's ground: the scope colour, the eight grid lines every 10 dB
    // of the 70 dB window (their places do not depend on the window), and, for the filled
    // column, the gradient over them. Painted a few pixels wide, read from the middle.
    auto column = [&](bool filled) {
        std::vector<std::uint32_t> pixels(size_t(std::max(0, rows)));
        if (rows <= 0) {
            return pixels;
        }
        QImage strip(5, rows, QImage::Format_RGB32);
        strip.fill(theme.scope);
        QPainter p(&strip);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        const double h = rows / dpr;
        p.setPen(QPen(QColor(255, 255, 255, 15), 0.5));
        for (int line = 0; line <= 7; ++line) {
            const double y = (1 - line / 7.0) * h;
            p.drawLine(QPointF(-1, y), QPointF(10, y));
        }
        if (filled) {
            QLinearGradient gradient(QPointF(0, 0), QPointF(0, h));
            gradient.setColorAt(0, withOpacity(theme.teal, 0.3));
            gradient.setColorAt(1, withOpacity(theme.blue, 0.02));
            p.fillRect(QRectF(-1, 0, 10, h), gradient);
        }
        p.end();
        for (int y = 0; y < rows; ++y) {
            pixels[size_t(y)] = strip.pixel(2, y);
        }
        return pixels;
    };
    m_ground = column(false);
    m_filled = column(true);
    m_spectrum = rows > 0 ? QImage(layout.size.width(), rows, QImage::Format_RGB32) : QImage();
    m_spectrumStale = true;

    // The frame: the ground colour outside the rounded corners and the border inside the edge,
    // in four strips along the edges; the middle has nothing of it.
    m_frame.clear();
    const QSize size = layout.size;
    const int reach =
        std::min({int(std::ceil((Radius::medium + 1) * dpr)), size.width() / 2, size.height() / 2});
    if (reach > 0) {
        const QRectF all(0, 0, width(), height());
        QPainterPath corners;
        corners.addRect(all);
        QPainterPath rounded;
        rounded.addRoundedRect(all, Radius::medium, Radius::medium);
        corners = corners.subtracted(rounded);
        const QRect pieces[] = {
            {0,                    0,                     size.width(), reach                    },
            {0,                    size.height() - reach, size.width(), reach                    },
            {0,                    reach,                 reach,        size.height() - 2 * reach},
            {size.width() - reach, reach,                 reach,        size.height() - 2 * reach},
        };
        for (const QRect& piece : pieces) {
            if (piece.isEmpty()) {
                continue;
            }
            QImage image(piece.size(), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.translate(-piece.topLeft());
            p.scale(dpr, dpr);
            p.fillPath(corners, theme.ink);
            paintRoundedPanel(p, all, Radius::medium, Qt::transparent, theme.stroke);
            p.end();
            keepOpaqueTiles(image, piece.topLeft(), m_frame);
        }
    }
    m_spectrumRows = {};
    m_waterfallRows.reset();
}

QRegion RemoteScope::updateSpectrum() {
    if (!m_spectrumStale || m_spectrum.isNull()) {
        return {};
    }
    static const std::vector<float> kNone;
    const std::vector<float>& levels = m_listener ? m_listener->spectrum() : kNone;
    const LevelWindow window = levelWindow(spectrumFloor(levels));
    const TraceColumns columns =
        traceColumns(levels, window, m_spectrum.width(), m_spectrum.height());
    const SpectrumRows before = m_spectrumRows;
    // A 1 pt line.
    rasterSpectrum(m_spectrum, columns, m_ground, m_filled, m_layout.teal,
                   float(std::max(1.0, m_layout.dpr)), m_spectrumRows);
    m_spectrumStale = false;
    // What changed, in bands of 64 device columns: each band from the highest to the lowest row
    // its old or new trace reaches. A strong carrier pinned to the top then costs only its own
    // band, and a noisy floor only the rows it moves through.
    constexpr int kBand = 64;
    QRegion changed;
    const int width = m_spectrum.width();
    const int rows = m_spectrum.height();
    const auto& after = m_spectrumRows;
    for (int left = 0; left < width; left += kBand) {
        int top = rows;
        int bottom = 0;
        for (int c = left; c < std::min(width, left + kBand); ++c) {
            const auto column = size_t(c);
            const bool known = column < before.clean.size();
            top = std::min({top, known ? before.clean[column] : 0, after.clean[column]});
            bottom =
                std::max({bottom, known ? before.settled[column] : rows, after.settled[column]});
        }
        if (top < bottom) {
            changed += QRect(left, top, std::min(kBand, width - left), bottom - top);
        }
    }
    return changed;
}

void RemoteScope::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    const Theme& theme = themeFor(this);
    // The scale the painter really paints at: a widget rendered into a picture of another
    // pixel ratio than its screen's paints at the picture's.
    const QTransform device = p.deviceTransform();
    const qreal dpr =
        device.type() <= QTransform::TxScale && device.m11() > 0 && device.m11() == device.m22()
            ? device.m11()
            : devicePixelRatioF();
    // A whole repaint (shown, resized, rendered into a picture) brings the pictures up to date;
    // a partial one paints what the throttle prepared, so no part of them runs ahead of the rest.
    if (!(layoutFor(dpr) == m_layout) || event->rect().contains(rect())) {
        prepareFrame(dpr);
    }
    const QRectF all(0, 0, width(), height());
    const QSize size = m_layout.size;

    // Every layer below covers its own rows: no fill of the whole area first.
    if (!m_spectrum.isNull()) {
        drawDeviceImage(p, dpr, QPoint(0, 0), m_spectrum, m_spectrum.rect());
    }
    const QRectF divider(0, m_layout.spectrum / dpr, all.width(), m_layout.divider / dpr);
    p.fillRect(divider, theme.scope);
    p.fillRect(divider, theme.stroke);
    const int fallTop = m_layout.spectrum + m_layout.divider;
    if (!m_ring.isNull()) {
        const int newest = m_ring.height() - m_ringTop;
        drawDeviceImage(p, dpr, QPoint(0, fallTop), m_ring,
                        QRect(0, m_ringTop, m_ring.width(), newest));
        if (m_ringTop > 0) {
            drawDeviceImage(p, dpr, QPoint(0, fallTop + newest), m_ring,
                            QRect(0, 0, m_ring.width(), m_ringTop));
        }
    } else if (fallTop < size.height()) {
        p.fillRect(QRectF(0, fallTop / dpr, all.width(), all.height() - fallTop / dpr),
                   theme.scope);
    }

    // The listened channel.
    if (m_listener) {
        const ScopeSpan s = span();
        const QColor accent = theme.teal;
        const PassbandRect band = passbandRect(
            s, passband(m_listener->frequency(), m_listener->bandwidth(), m_listener->mode()));
        fillTall(p, dpr, QRectF(band.x, 0, band.width, all.height()), withOpacity(accent, 0.16));
        fillTall(p, dpr, QRectF(s.xOf(m_listener->frequency()) - 0.5, 0, 1, all.height()),
                 withOpacity(accent, 0.9));
        p.setRenderHint(QPainter::Antialiasing);
        // The texts along the top are shaped only when the repaint reaches them: most frames
        // change the rows under a trace low in the window and the waterfall.
        const QRegion& region = event->region();
        if (m_hover) {
            fillTall(p, dpr, QRectF(*m_hover - 0.5, 0, 1, all.height()), QColor(255, 255, 255, 89));
            const QString text = formatMHz(frequencyAt(*m_hover), 4);
            const QFont font = designFont(11, QFont::Normal, true);
            const QFontMetricsF metrics(font);
            const QRectF box(readoutX(*m_hover, all.width()), 6,
                             metrics.horizontalAdvance(text) + 10, metrics.height() + 4);
            if (region.intersects(box.toAlignedRect())) {
                paintRoundedPanel(p, box, 4, QColor(40, 44, 52, 200), QColor(255, 255, 255, 40));
                paintTextLine(p, box, text, font, QColor(255, 255, 255, 235), Qt::AlignCenter);
            }
        }
        const QRectF row(Space::xs, 4, all.width() - 2 * Space::xs,
                         QFontMetricsF(TypeScale::micro()).height());
        if (region.intersects(row.toAlignedRect())) {
            const ScopeAxis axis = scopeAxis(s);
            // The layer starts on a whole device pixel, so its texts sit where painting them
            // here would put them.
            const QPoint at(int(std::floor(row.left() * dpr)), int(std::floor(row.top() * dpr)));
            const QString key = axis.left + QLatin1Char('|') + axis.centre + QLatin1Char('|')
                                + axis.right + QLatin1Char('|') + QString::number(row.width())
                                + QLatin1Char('|') + QString::number(dpr);
            if (key != m_axis.key) {
                const QSize pixels(int(std::ceil(row.right() * dpr)) - at.x() + 1,
                                   int(std::ceil(row.bottom() * dpr)) - at.y() + 1);
                QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
                image.fill(Qt::transparent);
                QPainter layer(&image);
                layer.setRenderHint(QPainter::Antialiasing);
                layer.scale(dpr, dpr);
                layer.translate(-QPointF(at) / dpr);
                const QColor label(255, 255, 255, 115);
                const QFont micro = designFont(10, QFont::Medium, true);
                paintTextLine(layer, row, axis.left, micro, label,
                              Qt::AlignLeft | Qt::AlignVCenter);
                paintTextLine(layer, row, axis.centre, micro, label,
                              Qt::AlignHCenter | Qt::AlignVCenter);
                paintTextLine(layer, row, axis.right, micro, label,
                              Qt::AlignRight | Qt::AlignVCenter);
                layer.end();
                m_axis = {key, at, std::move(image)};
            }
            drawDeviceImage(p, dpr, m_axis.at, m_axis.image, m_axis.image.rect());
        }
    }
    p.save();
    p.scale(1 / dpr, 1 / dpr);
    for (const FramePiece& piece : m_frame) {
        p.drawImage(piece.at, piece.image);
    }
    p.restore();
}

bool RemoteScope::updateWaterfall() {
    const int columns = m_layout.size.width();
    const int rows = m_layout.size.height() - m_layout.spectrum - m_layout.divider;
    if (!m_listener || columns <= 0 || rows <= 0) {
        const bool had = !m_ring.isNull();
        m_ring = QImage();
        return had;
    }
    if (m_ring.size() != QSize(columns, rows)) {
        m_waterfallRows.reset();
    }
    // Only the rows that arrived since the last frame are copied out of the listener and
    // scaled into the ring above its newest row, which moves up; the fraction of a device row
    // left over is carried to the next frame. The whole picture is scaled (~20 ms at DPR 2)
    // only at the start, after a resize, or when too many rows came at once.
    RemoteListener::WaterfallRows fresh = m_listener->waterfallRowsSince(m_waterfallRows);
    if (!fresh.whole && !fresh.image.isNull() && m_sourceRows > 0) {
        const int added = fresh.image.height();
        const double exact = added * double(rows) / m_sourceRows + m_rowCarry;
        if (exact >= rows / 2.0) {
            fresh = m_listener->waterfallRowsSince(std::nullopt);
        } else {
            const int shift = int(std::floor(exact));
            m_rowCarry = exact - shift;
            m_waterfallRows = fresh.mark;
            if (shift <= 0) {
                return false;
            }
            QImage scaled(columns, shift, QImage::Format_RGB32);
            QPainter p(&scaled);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRectF(0, 0, columns, shift), fresh.image);
            p.end();
            m_ringTop = ((m_ringTop - shift) % rows + rows) % rows;
            const size_t bytes = size_t(columns) * sizeof(std::uint32_t);
            for (int i = 0; i < shift; ++i) {
                std::memcpy(m_ring.scanLine((m_ringTop + i) % rows), scaled.constScanLine(i),
                            bytes);
            }
            return true;
        }
    }
    if (!fresh.whole) {
        m_waterfallRows = fresh.mark;
        return false;
    }
    m_waterfallRows = fresh.mark;
    if (fresh.image.isNull() || fresh.image.height() == 0) {
        const bool had = !m_ring.isNull();
        m_ring = QImage();
        m_sourceRows = 0;
        return had;
    }
    m_sourceRows = fresh.image.height();
    m_ring = QImage(columns, rows, QImage::Format_RGB32);
    QPainter p(&m_ring);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.drawImage(QRect(0, 0, columns, rows), fresh.image);
    m_ringTop = 0;
    m_rowCarry = 0;
    return true;
}

QRegion RemoteScope::hoverRegion(double x) const {
    // The line, and the readout with room for its longest text.
    QRegion region(int(std::floor(x)) - 2, 0, 5, height());
    region += QRect(int(std::floor(readoutX(x, width()))) - 2, 0, 170, 40);
    return region;
}

void RemoteScope::mouseMoveEvent(QMouseEvent* event) {
    QRegion dirty = m_hover ? hoverRegion(*m_hover) : QRegion();
    m_hover = event->position().x();
    dirty += hoverRegion(*m_hover);
    update(dirty);
}

void RemoteScope::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_listener) {
        m_listener->tune(frequencyAt(event->position().x()), std::nullopt, std::nullopt);
    }
}

void RemoteScope::leaveEvent(QEvent*) {
    if (m_hover) {
        update(hoverRegion(*m_hover));
    }
    m_hover.reset();
}

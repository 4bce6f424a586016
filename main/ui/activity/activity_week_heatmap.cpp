// SPDX-License-Identifier: MIT
#include "ui/activity/activity_week_heatmap.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include "core/scanner/week_hour.h"
#include "ui/activity/activity_paint.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"

// Draws one cell for each hour of the week, shaded against the profile's peak, in two layers.
// paintOn keeps the grid as an image, which paintGrid redraws when its key differs, and puts the
// hover outline and read-out over it on each paint. The setters raise a revision held in that key,
// while pointer events go through setHover and leave the image alone. Painting, hit testing and
// the read-out take their geometry from the current widget size, so they agree. The constructor
// starts with every hour empty, and mouse tracking delivers moves with no button held.
WeekHeatmap::WeekHeatmap(QWidget* parent) : QWidget(parent), m_profile(WeekHour::kCount) {
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Week heat map"));
}

void WeekHeatmap::setProfile(WeekProfile profile, const QColor& color, HeatUnit unit) {
    m_profile = std::move(profile);
    // paintGrid indexes every hour without a bounds check, so the length is forced here; hours
    // missing from a short profile become empty.
    m_profile.resize(WeekHour::kCount);
    m_color = color;
    m_unit = unit;
    // update() alone would only put the cached image on screen again; the new revision is what
    // makes paintOn redraw it.
    ++m_revision;
    update();
}

void WeekHeatmap::setClock(WallClock clock, QTimeZone zone) {
    m_clock = std::move(clock);
    m_zone = std::move(zone);
    ++m_revision;
    update();
}

void WeekHeatmap::setHover(std::optional<int> hover) {
    if (hover == m_hover) {
        return;
    }
    m_hover = hover;
    update();
}

void WeekHeatmap::mouseMoveEvent(QMouseEvent* event) {
    setHover(geometryNow().hoverIndex(event->position()));
}

void WeekHeatmap::leaveEvent(QEvent* /*event*/) {
    setHover(std::nullopt);
}

void WeekHeatmap::wheelEvent(QWheelEvent* event) {
    // The screen's scroll area takes the turn; once it has moved the map, the pointer names
    // another hour (or none, where the map has left it).
    m_wheelAt = event->globalPosition();
    event->ignore();
    // The zero timer runs after this event has passed on to the parents, so mapFromGlobal below
    // sees the map where it stands after the scroll. With this as context, the call is dropped if
    // the widget is destroyed first.
    QTimer::singleShot(0, this, [this] {
        const QPointF at = mapFromGlobal(m_wheelAt);
        const bool inside = visibleRegion().boundingRect().contains(at.toPoint());
        setHover(inside ? geometryNow().hoverIndex(at) : std::nullopt);
    });
}

void WeekHeatmap::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    paintOn(p);
}

std::optional<WeekHeatmap::Readout> WeekHeatmap::readout() const {
    const HeatmapGeometry g = geometryNow();
    if (!m_hover || !g.hasCells()) {
        return std::nullopt;
    }
    QString text = heatReadout(m_profile, *m_hover, m_unit);
    const QFontMetricsF fm(TypeScale::caption());
    // Leaves 8 free at each side of the text and 4 above and below: text 120 wide and 14 high gets
    // a 136 x 22 box.
    QSizeF boxSize(fm.horizontalAdvance(text) + 16, fm.height() + 8);
    // Wider than a narrow map: the hour on one line, what it was on a second.
    const QString separator = QStringLiteral(" · ");
    if (boxSize.width() > width() && text.contains(separator)) {
        const qsizetype at = text.indexOf(separator);
        const QString head = text.left(at);
        const QString tail = text.mid(at + separator.size());
        text = head + QLatin1Char('\n') + tail;
        boxSize = QSizeF(std::max(fm.horizontalAdvance(head), fm.horizontalAdvance(tail)) + 16,
                         2 * fm.height() + 8);
    }
    const QPointF c = g.readoutCentre(*m_hover, boxSize.width());
    QRectF box(c.x() - boxSize.width() / 2, c.y() - boxSize.height() / 2, boxSize.width(),
               boxSize.height());
    // The other side of the row where the side it takes is out of sight.
    const QRect seen = visibleRegion().boundingRect();
    const QRectF cell = g.cell(*m_hover);
    // A widget that is not on screen has an empty visible region, and the box then stays on the
    // side it was given.
    if (!seen.isEmpty()) {
        if (box.top() < seen.top() && box.bottom() <= cell.top()) {
            // Mirrors the box across the cell with the same gap. With the cell at 40 to 60, the
            // box at 10 to 36 and the view starting at 20, the gap of 4 puts the box at 64 to 90.
            box.moveTop(cell.bottom() + (cell.top() - box.bottom()));
        } else if (box.bottom() > seen.bottom() && box.top() >= cell.bottom()) {
            box.moveBottom(cell.top() - (box.top() - cell.bottom()));
        }
    }
    return Readout{text, box};
}

void WeekHeatmap::paintGrid(QPainter& p) const {
    const Theme& theme = themeFor(this);
    const QColor ink = primaryInk(theme);
    const HeatmapGeometry g = geometryNow();
    p.setRenderHint(QPainter::Antialiasing);

    if (g.hasCells()) {
        const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const double peak = profilePeak(m_profile);
        // Read from the key, not the clock, so the outline matches the hour the image is cached
        // under; paintOn must store the key before it calls here.
        const int now = m_gridKey.now;
        const double r = HeatmapGeometry::kCellRadius;
        // Every cell has the same shape: it is drawn once per kind into a sprite at device
        // pixels, and the cells are stamped with it on whole device pixels. An antialiased
        // rounded rectangle per cell cost 28 ms for the grid (the raster engine hands each one's
        // spans to its thread pool and waits); stamping costs 0.3 ms.
        const QRectF first = g.cell(0);
        // At least one device pixel each way, since an image of zero size would be null. A cell
        // 20.4 wide at ratio 1.5 gives 30.6, so 31 pixels.
        const QSize device(std::max(1, int(std::lround(first.width() * dpr))),
                           std::max(1, int(std::lround(first.height() * dpr))));
        auto sprite = [&](const QColor& fill, const QColor& stroke) {
            QImage image(device, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::transparent);
            image.setDevicePixelRatio(dpr);
            QPainter sp(&image);
            sp.setRenderHint(QPainter::Antialiasing);
            const QRectF shape(QPointF(0, 0), QSizeF(device) / dpr);
            if (stroke.isValid()) {
                sp.setPen(QPen(stroke, 1));
                sp.setBrush(Qt::NoBrush);
                // Half the pen width inwards, so that the stroke is not cut off at the sprite's
                // edge.
                sp.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
            } else {
                sp.setPen(Qt::NoPen);
                sp.setBrush(fill);
                sp.drawRoundedRect(shape, r, r);
            }
            return image;
        };
        const QImage outline = sprite(QColor(), theme.stroke);
        const QImage base = sprite(withOpacity(ink, 0.06), QColor());
        // Drawn at full strength once; each hour's shade comes from the painter's opacity when it
        // is stamped.
        const QImage heat = sprite(m_color, QColor());
        auto stamp = [&](int i, const QImage& image, double opacity) {
            const QRectF cell = g.cell(i);
            p.setOpacity(opacity);
            p.drawImage(QPointF(std::round(cell.x() * dpr) / dpr, std::round(cell.y() * dpr) / dpr),
                        image);
        };
        for (int i = 0; i < WeekHour::kCount; ++i) {
            const auto& v = m_profile[static_cast<size_t>(i)];
            // An hour without a finite value gets the outline only, which keeps it apart from a
            // measured zero, drawn as the faint base with no heat.
            if (!v || !std::isfinite(*v)) {
                stamp(i, outline, 1);
            } else {
                stamp(i, base, 1);
                if (*v > 0) {
                    stamp(i, heat, heatOpacity(*v, peak));
                }
            }
        }
        // Otherwise the outline and labels below would take on the last stamped cell's opacity.
        p.setOpacity(1);
        p.setBrush(Qt::NoBrush);
        if (now >= 0 && now < WeekHour::kCount) {
            p.setPen(QPen(withOpacity(ink, 0.85), 1.5));
            p.drawRoundedRect(g.cell(now).adjusted(0.75, 0.75, -0.75, -0.75), r, r);
        }
    }

    const QFont& caption = TypeScale::caption();
    for (int hour : {0, 6, 12, 18}) {
        paintCentredText(p, g.hourLabelCentre(hour),
                         QStringLiteral("%1").arg(hour, 2, 10, QLatin1Char('0')), caption,
                         theme.textFaint);
    }
    for (int d = 0; d < 7; ++d) {
        paintLeadingText(p, {0, g.dayLabelCentre(d).y()},
                         WeekHour::dayNames()[static_cast<size_t>(d)], caption, theme.textDim);
    }
}

void WeekHeatmap::paintOn(QPainter& p) const {
    const Theme& theme = themeFor(this);
    const HeatmapGeometry g = geometryNow();
    const double dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // The clock is read on each paint, so a new hour changes the key and moves the outline at the
    // next repaint.
    const GridKey key{size(), dpr, &theme, WeekHour::index(m_clock(), m_zone), m_revision};
    if (!(key == m_gridKey) || m_grid.isNull()) {
        m_gridKey = key;
        m_grid = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_grid.setDevicePixelRatio(dpr);
        // A new QImage holds undefined pixels, and the gaps between cells must let the background
        // through.
        m_grid.fill(Qt::transparent);
        QPainter gp(&m_grid);
        paintGrid(gp);
    }
    p.drawImage(QPointF(0, 0), m_grid);
    p.setRenderHint(QPainter::Antialiasing);
    const QFont& caption = TypeScale::caption();
    if (m_hover && g.hasCells()) {
        const double r = HeatmapGeometry::kCellRadius;
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(m_color, 1.5));
        p.drawRoundedRect(g.cell(*m_hover).adjusted(0.75, 0.75, -0.75, -0.75), r, r);
        // Dereferenced unchecked below: readout() comes back empty only without a hover or without
        // cells, and both were just ruled out.
        const std::optional<Readout> shown = readout();
        const QString& text = shown->text;
        const QRectF& box = shown->box;
        paintRoundedPanel(
            p, box, Radius::small,
            withOpacity(theme.isDark ? QColor(40, 40, 44) : QColor(250, 250, 252), 0.96),
            theme.stroke, 1);
        p.save();
        p.setFont(caption);
        p.setPen(theme.textPrimary);
        p.drawText(box, Qt::AlignCenter, text);
        p.restore();
    }
}

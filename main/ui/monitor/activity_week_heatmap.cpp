// SPDX-License-Identifier: MIT
#include "ui/monitor/activity_week_heatmap.h"

#include <cmath>

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include "core/scanner/week_hour.h"
#include "ui/design/paint_util.h"
#include "ui/design/theme.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/monitor/activity_paint.h"

// Draws a week of hourly values as a grid, with a highlight and a read-out for the hour under the
// pointer. The grid, its labels and the current-hour outline are kept in an image that paintOn
// redraws only when its key changes; the hover parts are painted over it each time. The setters
// raise m_revision to make that image stale, while setHover leaves it alone, so pointer moves stay
// cheap.
WeekHeatmap::WeekHeatmap(QWidget* parent) : QWidget(parent), m_profile(WeekHour::kCount) {
    // Without tracking, move events arrive only while a button is held, and hovering would show
    // nothing.
    setMouseTracking(true);
    setAccessibleName(QStringLiteral("Week heat map"));
}

void WeekHeatmap::setProfile(WeekProfile profile, const QColor& color, HeatUnit unit) {
    m_profile = std::move(profile);
    // paintGrid indexes every hour of the week, so a short profile is filled up with empty values,
    // which draw as hours without data.
    m_profile.resize(WeekHour::kCount);
    m_color = color;
    m_unit = unit;
    ++m_revision;
    update();
}

void WeekHeatmap::setClock(WallClock clock, QTimeZone zone) {
    m_clock = std::move(clock);
    m_zone = std::move(zone);
    // A clock or zone change can move the current hour, and the labels and cells share one image
    // with its outline.
    ++m_revision;
    update();
}

void WeekHeatmap::setHover(std::optional<int> hover) {
    // Moves within one cell end here without a repaint.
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

void WeekHeatmap::paintEvent(QPaintEvent* /*event*/) {
    QPainter p(this);
    paintOn(p);
}

void WeekHeatmap::paintGrid(QPainter& p) const {
    const Theme& theme = themeFor(this);
    const QColor ink = primaryInk(theme);
    const HeatmapGeometry g = geometryNow();
    p.setRenderHint(QPainter::Antialiasing);

    if (g.hasCells()) {
        const double peak = profilePeak(m_profile);
        // Taken from the key that paintOn stores before it calls this, so the outlined hour is the
        // one the image is cached for.
        const int now = m_gridKey.now;
        const double r = HeatmapGeometry::kCellRadius;
        const QColor base = withOpacity(ink, 0.06);
        const QPen outline(theme.stroke, 1);
        for (int i = 0; i < WeekHour::kCount; ++i) {
            const QRectF cell = g.cell(i);
            const auto& v = m_profile[static_cast<size_t>(i)];
            // An hour without data gets only an outline, while a measured zero gets the faint base
            // fill. The half-pixel inset keeps the 1 wide stroke inside the cell.
            if (!v || !std::isfinite(*v)) {
                p.setPen(outline);
                p.setBrush(Qt::NoBrush);
                p.drawRoundedRect(cell.adjusted(0.5, 0.5, -0.5, -0.5), r, r);
            } else {
                p.setPen(Qt::NoPen);
                p.setBrush(base);
                p.drawRoundedRect(cell, r, r);
                if (*v > 0) {
                    p.setBrush(withOpacity(m_color, heatOpacity(*v, peak)));
                    p.drawRoundedRect(cell, r, r);
                }
            }
        }
        p.setBrush(Qt::NoBrush);
        // Drawn after all the cells so that no neighbour covers the outline.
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
    // Holds what the grid depends on. The clock is read on every paint, so the first paint in a
    // new hour redraws the grid. The revision stands in for comparing the profile, colour and
    // zone.
    const GridKey key{size(), dpr, &theme, WeekHour::index(m_clock(), m_zone), m_revision};
    if (!(key == m_gridKey) || m_grid.isNull()) {
        m_gridKey = key;
        // Allocated in device pixels but drawn in widget units: 560 x 220 at a ratio of 2 is an
        // image of 1120 x 440. The ratio has to be set before the painter is opened on it.
        m_grid = QImage(size() * dpr, QImage::Format_ARGB32_Premultiplied);
        m_grid.setDevicePixelRatio(dpr);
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
        const QString text = heatReadout(m_profile, *m_hover, m_unit);
        const QFontMetricsF fm(caption);
        // Leaves 8 on the left and right of the text and 4 above and below: text 84 wide gets a
        // box 100 wide.
        const QSizeF boxSize(fm.horizontalAdvance(text) + 16, fm.height() + 8);
        const QPointF c = g.readoutCentre(*m_hover);
        const QRectF box(c.x() - boxSize.width() / 2, c.y() - boxSize.height() / 2, boxSize.width(),
                         boxSize.height());
        paintRoundedPanel(
            p, box, Radius::small,
            withOpacity(theme.isDark ? QColor(40, 40, 44) : QColor(250, 250, 252), 0.96),
            theme.stroke, 1);
        paintTextLine(p, box, text, caption, theme.textPrimary, Qt::AlignCenter);
    }
}

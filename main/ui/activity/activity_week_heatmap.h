// SPDX-License-Identifier: MIT
#pragma once

// The week as 7 x 24 hour cells shaded by how busy each hour is, the current hour outlined, and a
// one-line read-out of the hour under the pointer. All cells are painted in one pass; a pointer
// move repaints only when the hovered cell changes.

#include <QColor>
#include <QImage>
#include <QTimeZone>
#include <QWidget>

class QPainter;

#include "core/scanner/scan_time.h"
#include "ui/activity/activity_chart_rules.h"

class WeekHeatmap : public QWidget {
    Q_OBJECT

public:
    explicit WeekHeatmap(QWidget* parent = nullptr);

    void setProfile(WeekProfile profile, const QColor& color, HeatUnit unit = HeatUnit::share);
    void setClock(WallClock clock, QTimeZone zone);
    const WeekProfile& profile() const { return m_profile; }
    std::optional<int> hover() const { return m_hover; }
    HeatmapGeometry geometryNow() const { return {double(width()), double(height())}; }

    // Paints the map at its current size into any painter (benchmarks paint into images).
    void paintOn(QPainter& painter) const;

    // The hovered hour's read-out: its text and where it stands. Over the hovered row, or under
    // it where the part of the map that can be seen (a scrolled screen) ends above the row.
    struct Readout {
        QString text;
        QRectF box;
    };
    std::optional<Readout> readout() const;

    // Its smallest height: the patterns card scrolls when its content asks for more than it has,
    // and the map, which grows to fill, would have asked for a scroll bar it does not need.
    QSize sizeHint() const override { return {560, 172}; }
    QSize minimumSizeHint() const override { return {200, 172}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    // The wheel scrolls the screen under a pointer that stays put: the hour under it changes.
    void wheelEvent(QWheelEvent* event) override;

private:
    void setHover(std::optional<int> hover);
    // The cells, the current-hour outline and the labels: everything but the hover.
    void paintGrid(QPainter& painter) const;

    // The grid drawn once per size, ratio, theme, data and current hour, so that a pointer
    // move repaints only the hover outline and the read-out over it.
    struct GridKey {
        QSize size;
        double dpr = 0;
        const void* theme = nullptr;
        int now = -1;
        quint64 revision = 0;
        bool operator==(const GridKey&) const = default;
    };
    mutable QImage m_grid;
    mutable GridKey m_gridKey;
    quint64 m_revision = 0;

    WeekProfile m_profile;
    QColor m_color;
    HeatUnit m_unit = HeatUnit::share;
    WallClock m_clock = &systemNow;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::optional<int> m_hover;
    QPointF m_wheelAt;  // where the pointer stood on the screen at the last wheel turn
};

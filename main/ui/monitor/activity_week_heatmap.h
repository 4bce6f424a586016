// SPDX-License-Identifier: MIT
#pragma once

// The week as 7 x 24 hour cells shaded by how busy each hour is, the current hour outlined, and a
// one-line read-out of the hour under the pointer. All cells are painted in one pass; a pointer
// move repaints only when the hovered cell changes.

#include <QColor>
#include <QTimeZone>
#include <QWidget>

#include "core/scanner/scan_time.h"
#include "ui/monitor/activity_chart_rules.h"

class WeekHeatmap : public QWidget {
    Q_OBJECT

public:
    explicit WeekHeatmap(QWidget* parent = nullptr);

    void setProfile(WeekProfile profile, const QColor& color, HeatUnit unit = HeatUnit::share);
    void setClock(WallClock clock, QTimeZone zone);
    const WeekProfile& profile() const { return m_profile; }
    std::optional<int> hover() const { return m_hover; }
    HeatmapGeometry geometryNow() const { return {double(width()), double(height())}; }

    QSize sizeHint() const override { return {560, 220}; }
    QSize minimumSizeHint() const override { return {200, 172}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void setHover(std::optional<int> hover);

    WeekProfile m_profile;
    QColor m_color;
    HeatUnit m_unit = HeatUnit::share;
    WallClock m_clock = &systemNow;
    QTimeZone m_zone = QTimeZone::systemTimeZone();
    std::optional<int> m_hover;
};

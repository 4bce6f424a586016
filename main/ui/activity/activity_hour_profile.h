// SPDX-License-Identifier: MIT
#pragma once

// A typical day as 24 small bars, midnight to midnight, relative to the busiest hour.

#include <QColor>
#include <QWidget>

#include "ui/activity/activity_chart_rules.h"

class QPainter;

class HourProfile : public QWidget {
    Q_OBJECT

public:
    explicit HourProfile(QWidget* parent = nullptr);
    void setValues(WeekProfile values, const QColor& color);
    QSize sizeHint() const override { return {96, 20}; }

    // Draws values into a rectangle of any painter (list delegates draw without a widget).
    static void paint(QPainter& painter, const QRectF& rect, const WeekProfile& values,
                      const QColor& color, const QColor& ink);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    WeekProfile m_values;
    QColor m_color;
};

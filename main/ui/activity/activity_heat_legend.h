// SPDX-License-Identifier: MIT
#pragma once

// The key under the week heat map: the shade ramp from "Quiet" to "Busy", then the outlines of an
// unscanned hour and of the current hour.

#include <QColor>
#include <QWidget>

class HeatLegend : public QWidget {
    Q_OBJECT

public:
    explicit HeatLegend(const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_color;
};

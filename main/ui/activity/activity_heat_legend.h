// SPDX-License-Identifier: MIT
#pragma once

// The key under the week heat map: the shade ramp from "Quiet" to "Busy", then the outlines of an
// unscanned hour and of the current hour. One line; where the two groups do not fit side by side
// (a narrow card), the outlines move to a second line, at its trailing edge, rather than run over
// the ramp.

#include <QColor>
#include <QWidget>

class HeatLegend : public QWidget {
    Q_OBJECT

public:
    explicit HeatLegend(const QColor& color, QWidget* parent = nullptr);
    void setColor(const QColor& color);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Whether the two groups need a line each at this width.
    static bool needsTwoLines(double width);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QColor m_color;
    // Whether the last width asked for a second line. The size hint follows it: the layouts the
    // legend sits in (a card in a scroll area) size it by its hint, not by its height for width,
    // and a legend kept one line high drew its outlines below itself, where nothing showed.
    bool m_twoLines = false;
};

// SPDX-License-Identifier: MIT
#pragma once

// Four bars of rising height showing a strength on a scale where 1 is full.

#include <QWidget>

class QPainter;
struct Theme;

class SignalBars : public QWidget {
    Q_OBJECT

public:
    explicit SignalBars(double level, QWidget* parent = nullptr);
    int lit() const;
    // Draws bars for a level with their bottoms on `bottom`, starting at `left`.
    static void paint(QPainter& painter, double left, double bottom, double level,
                      const Theme& theme);
    QSize sizeHint() const override { return {18, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level;
};

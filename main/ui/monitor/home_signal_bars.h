// SPDX-License-Identifier: MIT
#pragma once

// Four bars of rising height showing a strength on a scale where 1 is full.

#include <QWidget>

class SignalBars : public QWidget {
    Q_OBJECT

public:
    explicit SignalBars(double level, QWidget* parent = nullptr);
    int lit() const;
    QSize sizeHint() const override { return {18, 14}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double m_level;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QTimer>
#include <QWidget>

// A small indeterminate progress spinner: an arc turning once a second while it is on screen.
class BusySpinner : public QWidget {
    Q_OBJECT

public:
    explicit BusySpinner(double size = 16, QWidget* parent = nullptr);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    double m_size;
    int m_angle = 0;
    QTimer m_tick;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "ui/station/remote_frequency_rules.h"

class QLineEdit;
class RemoteListener;
class ScrollCatcher;

// The listened frequency, large, digit by digit. Scrolling over a digit tunes by that digit's
// place (one wheel notch, one step); with keyboard focus, Left/Right pick a digit and Up/Down
// step it. A click, Return or typing opens a field for a typed frequency ("7100k", "1.09G", a
// bare number is MHz): Return applies it, Escape leaves it.
class RemoteFrequency : public QWidget {
    Q_OBJECT

public:
    explicit RemoteFrequency(RemoteListener* listener, QWidget* parent = nullptr);

    bool isEditing() const { return m_editing; }
    QLineEdit* field() const { return m_field; }
    void beginEditing(const QString& text);
    void commit();
    void cancelEditing();
    // The digits shown, with their rectangles (widget coordinates).
    struct Cell {
        FrequencyDigit digit;
        QRectF rect;
        bool small = false;
    };
    const std::vector<Cell>& cells() const { return m_cells; }
    int focusedDigit() const { return m_focused; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    void step(int place, bool up);

    QPointer<RemoteListener> m_listener;
    std::vector<Cell> m_cells;
    QRectF m_dot;
    QRectF m_unit;
    double m_baseline = 0;
    double m_width = 0;
    std::vector<ScrollCatcher*> m_catchers;
    QLineEdit* m_field;
    bool m_editing = false;
    int m_focused = -1;  // index into m_cells; -1: the last MHz digit
};

// SPDX-License-Identifier: MIT
#pragma once

// Left-button events delivered to a shown top-level widget's window through the window system's
// path, as QTest sends them, so they reach whatever child is under the point the way a real
// click does. The test sets the pace: two presses 20 ms apart at one spot make a double click
// however much happens between them; pause() keeps the next press from joining the last one.
// Needs Qt6::Test.

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <QWindow>

class WindowMouse {
public:
    explicit WindowMouse(QWidget* top) : m_top(top) {}

    // A point of `widget` (in its own coordinates) in the window's coordinates.
    QPoint at(const QWidget* widget, QPointF local) const {
        return widget->mapTo(m_top, local.toPoint());
    }

    void press(QPoint at) { send(QEvent::MouseButtonPress, at); }
    void release(QPoint at) { send(QEvent::MouseButtonRelease, at); }
    void click(QPoint at) {
        press(at);
        release(at);
    }
    void pause() { m_stamp += 10'000; }

private:
    void send(QEvent::Type type, QPoint at) {
        QWindow* window = m_top->windowHandle();
        m_stamp += 20;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease
                                          ? Qt::MouseButtons(Qt::NoButton)
                                          : Qt::MouseButtons(Qt::LeftButton);
        qt_handleMouseEvent(window, at, window->mapToGlobal(at), held, Qt::LeftButton, type,
                            Qt::NoModifier, int(m_stamp));
        QApplication::processEvents();
    }

    QWidget* m_top;
    qint64 m_stamp = 1'000'000;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>

#include "ui/design/design_system.h"

// One QApplication for a widget test program, on the offscreen platform, with the design system
// installed (bundled fonts, Fusion, light theme unless a test switches it).
inline QApplication& uiTestApp() {
    static int argc = 1;
    static char name[] = "sondrelix-ui-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        auto* a = new QApplication(argc, argv);
        installDesignSystem(*a);
        return a;
    }();
    return *app;
}

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWidget>

// A left click at `pos` (widget coordinates), delivered as a press and a release.
inline void clickAt(QWidget* widget, QPoint pos) {
    const QPointF local(pos);
    const QPointF global(widget->mapToGlobal(pos));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}

// Types `text` into a widget, one key press per character.
inline void typeText(QWidget* widget, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(widget, &release);
    }
}

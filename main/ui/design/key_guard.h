// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Decides who gets an unmodified key that a window-wide shortcut also wants.
//
// - Plain and shifted Left/Right stay with whatever edits text (the Radio menu's channel steps
//   would otherwise take the arrows away from a text field's cursor).
// - The space bar stays with whatever edits text, and with a button, box or list that the
//   keyboard (Tab, or a program) moved the focus to. A control that got the focus from a mouse
//   click does not keep it: after a click on a sidebar row or a dock button the space bar still
//   starts and stops listening.
//
// Installed once on the application; the first install wins.
class KeyGuard : public QObject {
    Q_OBJECT

public:
    static void install();
    // Whether `object` takes typed text (a line edit, spin box, editable combo box or a text
    // edit that is not read-only).
    static bool editsText(const QObject* object);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
    bool keepsSpace(const QObject* focused) const;

    // The widget that last got the focus from a mouse click, while it keeps it.
    QPointer<QWidget> m_clicked;
};

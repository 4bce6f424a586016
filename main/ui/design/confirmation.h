// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QString>

class QMessageBox;
class QObject;
class QWidget;

// What a question before an irreversible step says: the question, a line on what follows, and
// the title of the button that goes ahead ("Move to Bin", "Forget", "Remove").
struct Confirmation {
    QString question;
    QString message;
    QString action;
};

// Asks before something that cannot be undone, or that moves a person's file: a warning with
// the question, the message under it, the action's button and Cancel. Cancel is the default and
// the Escape button and holds the focus, so Return or Escape on a question that has just come up
// never destroys anything: only the action's own button (clicked, or reached with Tab) goes
// ahead, and then `onConfirm` runs. Texts are plain (names in them come from outside). The box is
// window-modal over `parent`'s window, opens at once, and deletes itself once answered; it is
// returned so that its owner can keep it in view. With a `receiver`, `onConfirm` runs only while
// that object still exists.
QMessageBox* askToConfirm(QWidget* parent, const Confirmation& confirmation,
                          std::function<void()> onConfirm, QObject* receiver = nullptr);
// The same question with a harmless way ahead besides the action: a button titled `retry`
// ("Try Again") that runs `onRetry`. Cancel is still the default, the Escape button and holds the
// focus.
QMessageBox* askToConfirmOrRetry(QWidget* parent, const Confirmation& confirmation,
                                 const QString& retry, std::function<void()> onRetry,
                                 std::function<void()> onConfirm, QObject* receiver = nullptr);

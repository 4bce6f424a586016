// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>

class QToolButton;

// A small up/down stepper without a value of its own: the owner keeps the value and applies each
// step. The buttons repeat while held; with focus, the Up and Down keys step too.
class Stepper : public QWidget {
    Q_OBJECT

public:
    explicit Stepper(const QString& accessibleName, QWidget* parent = nullptr);

    QToolButton* upButton() const { return m_up; }
    QToolButton* downButton() const { return m_down; }

Q_SIGNALS:
    // +1 for up, -1 for down.
    void stepped(int direction);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

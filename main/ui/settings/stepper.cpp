// SPDX-License-Identifier: MIT
#include "ui/settings/stepper.h"

#include <QKeyEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Stacks two arrow buttons and turns their clicks, and the Up and Down keys, into one signal that
// carries +1 or -1. No limit is checked here, so the receiver has to hold its value in range.
QToolButton* arrowButton(Qt::ArrowType arrow, const QString& name, QWidget* parent) {
    auto* button = new QToolButton(parent);
    button->setArrowType(arrow);
    // While held, the button emits clicked again and again, so the one clicked connection also
    // serves repeats.
    button->setAutoRepeat(true);
    button->setFixedSize(18, 11);
    // Keyboard focus stays on the Stepper itself, whose keyPressEvent handles the arrows, and the
    // pair is a single Tab stop.
    button->setFocusPolicy(Qt::NoFocus);
    button->setAccessibleName(name);
    return button;
}

}  // namespace

Stepper::Stepper(const QString& accessibleName, QWidget* parent) : QWidget(parent) {
    setAccessibleName(accessibleName);
    setFocusPolicy(Qt::StrongFocus);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    m_up = arrowButton(Qt::UpArrow, QStringLiteral("Increase"), this);
    m_down = arrowButton(Qt::DownArrow, QStringLiteral("Decrease"), this);
    v->addWidget(m_up);
    v->addWidget(m_down);
    connect(m_up, &QToolButton::clicked, this, [this] { Q_EMIT stepped(1); });
    connect(m_down, &QToolButton::clicked, this, [this] { Q_EMIT stepped(-1); });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void Stepper::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up) {
        Q_EMIT stepped(1);
        return;
    }
    if (event->key() == Qt::Key_Down) {
        Q_EMIT stepped(-1);
        return;
    }
    // The base class ignores keys it has no use for, so Return and Escape still reach the dialog
    // around it.
    QWidget::keyPressEvent(event);
}

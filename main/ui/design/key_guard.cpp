// SPDX-License-Identifier: MIT
#include "ui/design/key_guard.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

// Filters the application's events to settle whether a key goes to the focused widget or to a
// shortcut. Focus and mouse press events keep m_clicked up to date, and a later ShortcutOverride
// reads it through keepsSpace(). Accepting that override keeps the key from the shortcuts, while
// other events pass on untouched.
void KeyGuard::install() {
    static bool installed = false;
    // Without an application the flag stays false, so a later call can still install the filter.
    // The application owns the filter as its parent.
    if (!installed && qApp) {
        installed = true;
        qApp->installEventFilter(new KeyGuard(qApp));
    }
}

bool KeyGuard::editsText(const QObject* object) {
    if (qobject_cast<const QLineEdit*>(object) || qobject_cast<const QAbstractSpinBox*>(object)) {
        return true;
    }
    if (const auto* text = qobject_cast<const QTextEdit*>(object)) {
        return !text->isReadOnly();
    }
    // QPlainTextEdit does not derive from QTextEdit, so the cast above misses it.
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(object)) {
        return !text->isReadOnly();
    }
    if (const auto* combo = qobject_cast<const QComboBox*>(object)) {
        return combo->isEditable();
    }
    return false;
}

bool KeyGuard::keepsSpace(const QObject* focused) const {
    // Text comes first, before m_clicked is looked at: a field that was clicked into must still
    // take typed spaces.
    if (editsText(focused)) {
        return true;
    }
    const bool usesSpace = qobject_cast<const QAbstractButton*>(focused)
                           || qobject_cast<const QComboBox*>(focused)
                           || qobject_cast<const QAbstractItemView*>(focused);
    // A button reached with Tab keeps the space bar, the same button after a click does not. The
    // QPointer turns null when the clicked widget is destroyed.
    return usesSpace && focused != m_clicked.data();
}

bool KeyGuard::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::FocusIn: {
            if (!watched->isWidgetType()) {
                break;
            }
            auto* widget = static_cast<QWidget*>(watched);
            switch (static_cast<QFocusEvent*>(event)->reason()) {
                case Qt::MouseFocusReason:
                    m_clicked = widget;
                    break;
                case Qt::ActiveWindowFocusReason:
                case Qt::PopupFocusReason:
                    // The focus comes back to where it was, and so does its origin.
                    break;
                default:
                    // Only the widget gaining the focus is cleared. After a click on A and Tab to
                    // B, m_clicked still names A, which does not affect B; tabbing back to A
                    // clears it.
                    if (m_clicked == widget) {
                        m_clicked = nullptr;
                    }
                    break;
            }
            break;
        }
        case QEvent::MouseButtonPress:
            // A click on the widget that has the focus already gives no focus event.
            if (watched->isWidgetType() && watched == QApplication::focusWidget()) {
                m_clicked = static_cast<QWidget*>(watched);
            }
            break;
        case QEvent::ShortcutOverride: {
            const auto* key = static_cast<QKeyEvent*>(event);
            // The keypad flag is dropped because macOS sets it on ordinary arrow keys too, which
            // would make a plain Left look modified.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            const bool arrow = key->key() == Qt::Key_Left || key->key() == Qt::Key_Right;
            // Other combinations, such as Ctrl+Left or Shift+Space, are not claimed here.
            const bool keep =
                (arrow && (mods == Qt::NoModifier || mods == Qt::ShiftModifier)
                 && editsText(watched))
                || (key->key() == Qt::Key_Space && mods == Qt::NoModifier && keepsSpace(watched));
            if (keep) {
                // Accepting the override hands the key to the widget as an ordinary key press.
                event->accept();
                return true;
            }
            break;
        }
        default:
            break;
    }
    return QObject::eventFilter(watched, event);
}

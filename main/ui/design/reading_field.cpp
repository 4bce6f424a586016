// SPDX-License-Identifier: MIT
#include "ui/design/reading_field.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>

#include "ui/design/audit_text.h"

ReadingField::ReadingField(const QString& text, QWidget* parent) : QLineEdit(text, parent) {
    setCursorPosition(0);
    // setText puts the cursor at the end: the next time the field is read it starts there.
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus()) {
            setCursorPosition(0);
        }
    });
}

QString ReadingField::restingText() const {
    return elideText(QFontMetricsF(font()), text(), Qt::ElideRight, textBox().width(),
                     MayElide::yes);
}

void ReadingField::paintEvent(QPaintEvent* event) {
    const QString shown = shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.setFont(font());
    p.setPen(palette().color(QPalette::Text));
    p.drawText(textBox(), Qt::AlignLeft | Qt::AlignVCenter, shown);
}

void ReadingField::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    setCursorPosition(0);
}

void ReadingField::keyPressEvent(QKeyEvent* event) {
    const bool ends =
        (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && hasAcceptableInput();
    QLineEdit::keyPressEvent(event);
    // Kept, the focus would leave the text scrolled to the cursor at its end, its start out of
    // view and a letter at the edge cut in half.
    if (ends) {
        clearFocus();
    }
}

bool ReadingField::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && !hasFocus() && restingText() != text()) {
        // The text is the user's own words or a station's: never read as markup.
        QToolTip::showText(static_cast<QHelpEvent*>(event)->globalPos(), text().toHtmlEscaped(),
                           this);
        return true;
    }
    return QLineEdit::event(event);
}

QRectF ReadingField::textBox() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &option, this)
                               .marginsRemoved(textMargins());
    constexpr int kInnerMargin = 2;
    return QRectF(contents.adjusted(kInnerMargin, 0, -kInnerMargin, 0));
}

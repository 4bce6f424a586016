// SPDX-License-Identifier: MIT
#pragma once

#include <QLineEdit>

// A text field for a name or a title that is read more often than edited. A field scrolls a long
// text to its cursor, which after setText or typing stands at the end: the start would be out of
// view, and a letter at the edge half cut. Without the focus this field shows its text from the
// start, cut at the end with an ellipsis, and the whole text on hover; while it is edited it
// behaves as any field. Return ends the edit: after returnPressed the field gives up the focus,
// so the text just stored reads from its start at once.
class ReadingField : public QLineEdit {
    Q_OBJECT

public:
    explicit ReadingField(const QString& text = QString(), QWidget* parent = nullptr);

    // What the field shows without the focus: the whole text, or its start with an ellipsis.
    QString restingText() const;
    // What it shows now.
    QString shownText() const { return hasFocus() ? text() : restingText(); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;

private:
    // Where the field draws its text: inside its frame and text margins, less the two points it
    // keeps on either side.
    QRectF textBox() const;
};

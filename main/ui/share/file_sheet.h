// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

// "Exactly what would be sent": the summary's JSON, read-only and selectable, in a sheet over
// the window. "Done" is the default button (Return); Escape closes the sheet too.
class FileSheet : public QDialog {
    Q_OBJECT

public:
    explicit FileSheet(const QString& text, QWidget* parent = nullptr);

    // The summary changes while the sheet is open (a scan goes on): the text follows it.
    void setText(const QString& text);
    QString text() const;
    QPushButton* doneButton() const { return m_done; }

    QSize sizeHint() const override { return {620, 560}; }

    // The JSON bytes as shown: UTF-8, or nothing at all when they are not valid UTF-8.
    static QString textOf(const QByteArray& json);

private:
    QPlainTextEdit* m_text;
    QPushButton* m_done;
};

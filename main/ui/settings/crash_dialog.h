// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <QString>

#include "core/diagnostics/crash_prompt.h"

class QCheckBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The dialog after a crash: what happened, the whole scrubbed report (read-only), and either a
// note with "Send Report" / "Don't Send" and the choice to send automatically from now on, or,
// in a build without a crash server, only "Show Reports" / "Close", since nothing can be sent.
class CrashDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int kAccessoryWidth = 420;

    CrashDialog(const QString& report, bool canSend, QWidget* parent = nullptr);

    // The user's answer once the dialog has closed (closing it any other way is Choice::close).
    CrashPrompt::Answer answer() const;

    QLineEdit* noteField() const { return m_note; }
    QPlainTextEdit* reportView() const { return m_report; }
    QCheckBox* alwaysSendBox() const { return m_always; }
    QPushButton* sendButton() const { return m_send; }
    QPushButton* dontSendButton() const { return m_dontSend; }
    QPushButton* showFolderButton() const { return m_showFolder; }
    QPushButton* closeButton() const { return m_close; }

private:
    void finishWith(CrashPrompt::Choice choice);

    CrashPrompt::Choice m_choice = CrashPrompt::Choice::close;
    QLineEdit* m_note = nullptr;
    QPlainTextEdit* m_report = nullptr;
    QCheckBox* m_always = nullptr;
    QPushButton* m_send = nullptr;
    QPushButton* m_dontSend = nullptr;
    QPushButton* m_showFolder = nullptr;
    QPushButton* m_close = nullptr;
};

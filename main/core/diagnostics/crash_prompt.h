// SPDX-License-Identifier: MIT
#pragma once

// How the crash check asks the user about a report. The widget layer supplies the dialog; the
// default answers at once without sending, so tests and runs without a screen never wait on a
// modal dialog.

#include <QString>

class CrashPrompt {
public:
    enum class Choice {
        send,        // "Send Report"
        dontSend,    // "Don't Send"
        showFolder,  // "Show Reports": open the reports folder in the file manager
        close,       // closed without choosing
    };
    struct Answer {
        Choice choice = Choice::close;
        bool alwaysSend = false;  // "Send reports automatically from now on" ticked
        QString note;             // "What were you doing? (optional)"
    };

    virtual ~CrashPrompt() = default;

    // `report` is the whole scrubbed report, shown read-only. When `canSend` is false (no crash
    // server in this build) the prompt offers only to show the folder the report was saved in:
    // no Send button, no note field, no check box.
    virtual Answer ask(const QString& report, bool canSend) = 0;
};

// Sends nothing and shows nothing.
class HeadlessCrashPrompt : public CrashPrompt {
public:
    Answer ask(const QString&, bool) override { return {}; }
};

// The dialog's texts.
namespace CrashPromptText {
inline const QString kTitle = QStringLiteral("Sondrelix quit unexpectedly last time");
inline const QString kInformative = QStringLiteral(
    "You can send the crash report to help fix it. It holds the app and system versions and "
    "where in the code the problem happened. It doesn't include your recordings, frequencies, "
    "location or name.");
inline const QString kInformativeSaved = QStringLiteral(
    "A crash report was saved on this computer. It holds the app and system versions and where "
    "in the code the problem happened. It doesn't include your recordings, frequencies, location "
    "or name.");
inline const QString kSend = QStringLiteral("Send Report");
inline const QString kDontSend = QStringLiteral("Don't Send");
inline const QString kShowFolder = QStringLiteral("Show Reports");
inline const QString kClose = QStringLiteral("Close");
inline const QString kAlwaysSend = QStringLiteral("Send reports automatically from now on");
inline const QString kNotePlaceholder = QStringLiteral("What were you doing? (optional)");
}  // namespace CrashPromptText

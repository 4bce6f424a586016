// SPDX-License-Identifier: MIT
#include "ui/settings/crash_dialog_prompt.h"

#include "core/diagnostics/crash_reporter.h"
#include "ui/design/folder_opener.h"
#include "ui/settings/crash_dialog.h"

// Runs the crash check with a modal dialog: ask() blocks until it closes, then copies the answer
// out before the dialog on the stack is destroyed.
CrashPrompt::Answer CrashDialogPrompt::ask(const QString& report, bool canSend) {
    CrashDialog dialog(report, canSend, m_window.data());
    dialog.exec();
    return dialog.answer();
}

void checkForCrashWithDialog(QWidget* window) {
    CrashDialogPrompt prompt(window);
    CrashReporter::Environment env = CrashReporter::Environment::standard();
    // The prompt lives on this stack frame, so the pointer is good only until this function
    // returns.
    env.prompt = &prompt;
    QPointer<QWidget> owner(window);
    env.openFolder = [owner](const QString& folder) { openFolderOrSay(owner.data(), folder); };
    CrashReporter::checkForCrash(env);
}

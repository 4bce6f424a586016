// SPDX-License-Identifier: MIT
#pragma once

#include <QPointer>
#include <QWidget>

#include "core/diagnostics/crash_prompt.h"

// Asks about a crash report with the crash dialog, modally over `window` (or on its own when the
// window has gone).
class CrashDialogPrompt : public CrashPrompt {
public:
    explicit CrashDialogPrompt(QWidget* window = nullptr) : m_window(window) {}

    Answer ask(const QString& report, bool canSend) override;

private:
    QPointer<QWidget> m_window;
};

// The crash check at start with the dialog as its prompt: what the window runs once it is shown.
void checkForCrashWithDialog(QWidget* window);

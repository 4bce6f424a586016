// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QString>

class QTemporaryDir;

// A scripted capture run changes the radio's frequency, mode and activity to whatever its
// variables ask for, and the program saves such state as it quits. So that no capture ever ends up
// in the user's settings, activity log, bookmarks or library, the run works on copies: the
// program's data and preference files are copied into a temporary home that the XDG variables then
// point at, and which is removed when the run ends. Recordings are still read from the user's own
// recordings folder. Call before anything reads a path (before the QApplication exists).
class CaptureSandbox {
public:
    CaptureSandbox();
    ~CaptureSandbox();

    // Enters the sandbox when SONDRELIX_DEBUG_SHOT is set; false otherwise or when the temporary
    // home cannot be made (the run then goes on without one, and says so on standard error).
    bool enterIfCaptureRun();
    bool active() const { return m_dir != nullptr; }
    QString root() const;

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

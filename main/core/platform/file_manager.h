// SPDX-License-Identifier: MIT
#pragma once

// Showing a file, or opening a folder, in the desktop's file manager.
//
// revealInFileManager() asks the file manager over the session D-Bus
// (org.freedesktop.FileManager1.ShowItems with the file's URI) to open its folder with the file
// selected. When that cannot be done (no session bus, no such service, an error reply or no
// answer within kRevealTimeoutMs) it opens the folder holding the file instead. The path only
// ever travels as a file: URI, never through a shell or a command line.
//
// The D-Bus call is asynchronous: the function returns at once and `done`, when given, learns
// on the calling thread's event loop which way was taken. Call it from the main thread.

#include <functional>

#include <QString>
#include <QUrl>

enum class RevealOutcome {
    shownInFileManager,  // the file manager took the request
    folderOpened,        // the fallback opened the file's folder
    failed,              // an empty path, or the folder could not be opened either
};

struct RevealOptions {
    // Opens a folder's URL; empty: QDesktopServices::openUrl (needs a QGuiApplication).
    std::function<bool(const QUrl&)> openFolder;
    std::function<void(RevealOutcome)> done;
};

inline constexpr int kRevealTimeoutMs = 5000;  // long enough to start a file manager

void revealInFileManager(const QString& path, RevealOptions options = {});

// Opens the folder `path` in the file manager: org.freedesktop.FileManager1.ShowFolders, else the
// desktop's handler for folders (options.openFolder), as revealInFileManager does. `failed` when
// neither took it: the caller says so, with the path.
void openFolderInFileManager(const QString& path, RevealOptions options = {});

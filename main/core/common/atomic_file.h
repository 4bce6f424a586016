// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

// Whole-file writes for the program's stores: the bytes go to a temporary file in the same folder
// ("<name>.saving-XXXXXX", six random letters or digits), reach the disk, and then replace the
// target in one rename, after which the folder itself is synced, so that neither a crash nor a
// power cut can leave a half-written store or roll it back past a write that returned true. A
// failed write removes its temporary file and leaves the previous file exactly as it was (when
// only the closing folder sync fails, the new content is in place but false says that a power
// cut may still undo it). A target that is a symbolic link is written through the link; the
// permissions of an existing target are kept unless they deny its owner reading or writing it (a
// store left with mode 000 would then be unreadable at every start): such a target, like a new
// file, gets the usual permissions (0666 less the umask). Missing parent folders are not created.
// Safe to call from any thread (for different files). Returns false and, when `error` is given, a
// readable reason on failure.
bool writeFileAtomically(const QString& path, const QByteArray& bytes, QString* error = nullptr);

// Removes what writeFileAtomically left beside these stores when the program was killed between
// writing a temporary file and renaming it: "<store name>.saving-" followed by six letters or
// digits, regular files only, in each store's folder. Anything else, however similar, is left
// alone. Lists each folder once and reads no file. Returns the paths removed. Call it before the
// stores are opened, so that no write of this run is in flight.
QStringList removeStaleTemporaryFiles(const QStringList& storePaths);

// The same for a folder whose files are not known by name (recordings, thumbnails): removes the
// regular files "<name>.saving-" + six letters or digits for which `isOurs(name)` holds and that
// were last changed before `before`, so that a write still running in this run keeps its file.
// Lists the folder once; call it off the main thread when the folder may be slow.
QStringList removeStaleTemporaryFiles(const QString& folder,
                                      const std::function<bool(const QString& name)>& isOurs,
                                      const QDateTime& before);

// The name of the file an atomic write was replacing when `fileName` is one of its temporary
// names ("<name>.saving-XXXXXX"); empty for any other name.
QString temporaryTarget(const QString& fileName);

// The whole content of a file; none when it is missing or cannot be read. `error`, when given,
// says why a file that is there could not be read (no permission, a folder in its place, a read
// error) and is left empty when nothing is there: a store must not take such a file for a first
// start, or its first save would replace what it could not read.
std::optional<QByteArray> readWholeFile(const QString& path, QString* error = nullptr);

// Moves a store that could not be read in full out of the way, to "<path>.damaged" or, when that
// name is taken by an earlier one, "<path>.damaged-2", "-3" ..., so that the next save cannot
// destroy what the user may still want back. Returns the new path; none when nothing was moved.
std::optional<QString> setAsideDamaged(const QString& path);

namespace AtomicFileTesting {
// Makes the next `count` atomic writes fail before they replace anything, as a full disk would.
void failNextWrites(int count);
// Called with the folder after each successful folder sync, which follows the rename (nullptr:
// nothing).
using FolderSyncObserver = void (*)(const QString& folder);
void setFolderSyncObserver(FolderSyncObserver observer);
}  // namespace AtomicFileTesting

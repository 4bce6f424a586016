// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QStringList>

class PreferenceStore;

// The folders the application writes to. Each accessor is computed on every call, makes sure
// the folder exists (a failure shows up later as a failed read or write inside it) and may be
// called from any thread. The product was once called "Tindroma": where a folder is missing and
// its former namesake exists beside it, the former folder is moved over first.
namespace AppPaths {

// $XDG_DATA_HOME/Sondrelix (formerly "Tindroma"): settings.json, bookmarks.json, library.json,
// activity.json, stations.json, Thumbnails/ and the crash reports.
QString support();
// The XDG music folder + "Sondrelix Recordings" (formerly "Tindroma Recordings"): audio clips,
// band recordings, station recordings.
QString recordings();
// support() + "Thumbnails".
QString thumbnails();
// The user's XDG pictures and downloads folders (snapshots and exports); not created.
QString pictures();
QString downloads();

// base + name, after moving base + formerName there when only the former exists; the folder is
// created with its parents. Failures are ignored.
QString folder(const QString& base, const QString& name, const QString& formerName);

// Copies, once, every preference of the former product's file that `store` lacks, then sets
// "migratedFromTindroma" so that later calls change nothing. Call at start, before anything reads
// preferences.
void migrateDefaults();
void migrateDefaults(PreferenceStore& store, const QString& formerPreferenceFile);
// $XDG_CONFIG_HOME/Tindroma/preferences.json
QString formerPreferenceFile();

}  // namespace AppPaths

namespace AppInfo {
// The application's version text (QCoreApplication::applicationVersion(), which the executable
// sets from the build), or "dev" when none was set.
QString version();
}  // namespace AppInfo

namespace Recordings {
// "yyyy-MM-dd HH.mm.ss" of the date in the local time zone with ASCII digits and a 24-hour clock,
// whatever the user's locale: the prefix of every recording file name. Any thread.
QString stamp(const QDateTime& date);

// A file name in `folder` for `stem` + `extensions.front()` that no existing file has: the stem
// itself, else "stem (2)", "stem (3)", ... Every extension in the list is checked, so a name is
// only chosen when all the sibling files (e.g. ".sigmf-data" and ".sigmf-meta") are free. The
// stem must already be a safe file name (see sanitizeFileName).
QString uniqueFileName(const QString& folder, const QString& stem, const QStringList& extensions);

// Creates a new recording file under a name chosen as uniqueFileName does. `create` is given the
// chosen file's full path and must open it exclusively (QIODevice::NewOnly), so that a file that
// appeared there after the name was chosen (another recording started in the same second) is
// never truncated; when that happened, the next free name is tried. Returns the file name that
// `create` accepted, or none when it failed for another reason (or the names kept clashing).
std::optional<QString> createUniqueFile(const QString& folder, const QString& stem,
                                        const QStringList& extensions,
                                        const std::function<bool(const QString& path)>& create);
}  // namespace Recordings

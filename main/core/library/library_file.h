// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "core/library/recording.h"

// The form of library.json: a pretty-printed JSON array of records, newest first. Pure; any
// thread.
namespace LibraryFile {

// $XDG_DATA_HOME/Sondrelix/library.json
QString defaultPath();

QByteArray encode(const std::vector<Recording>& items);
// None when the bytes are not a JSON array of records; one bad record fails the whole file.
std::optional<std::vector<Recording>> decode(const QByteArray& bytes);

// Moves an unreadable file to "<path>.unreadable-<UTC stamp>" (a counter added when that name
// is taken), so that a save cannot replace it. Returns the new path, or none when it could not
// be moved.
std::optional<QString> setAside(const QString& path);

}  // namespace LibraryFile

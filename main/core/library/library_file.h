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

struct Decoded {
    std::vector<Recording> items;  // every record that decodes, in the file's order
    bool whole = false;            // nothing was left out: the bytes were that array exactly
};
// Every whole record of the file: a record that does not decode (a key missing, a value of the
// wrong type), or the one a cut-off end spoils, is left out alone.
Decoded decode(const QByteArray& bytes);

// Moves an unreadable file to "<path>.unreadable-<UTC stamp>" (a counter added when that name
// is taken), so that a save cannot replace it. Returns the new path, or none when it could not
// be moved.
std::optional<QString> setAside(const QString& path);

}  // namespace LibraryFile

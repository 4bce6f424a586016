// SPDX-License-Identifier: MIT
#pragma once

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
    qsizetype lost = 0;            // the records the damage cost, as far as the file shows them
};
// Every whole record of the file: a record that does not decode (a key missing, a value of the
// wrong type), or that damage spoils, is left out alone (json_coding::readRecordList).
Decoded decode(const QByteArray& bytes);

}  // namespace LibraryFile

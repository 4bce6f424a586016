// SPDX-License-Identifier: MIT
#pragma once

#include <variant>

#include <QDateTime>
#include <QString>

#include "core/library/recording.h"
#include "ui/shell/capture_rules.h"

// The band recording the scripted capture replays for SONDRELIX_DEBUG_REPLAY ("file,centre,rate").
// The file is read the way File ▸ Open IQ Recording… reads it: a SigMF recording (either of its
// two files), a WAV or RF64 file, or a raw sample file with its JSON sidecar gives its own sample
// format, data offset, data file and rate, and its own centre when it states one; the route's
// centre stands in when it does not. A raw file without a sidecar is read as the route has always
// read it: 16-bit I/Q from its first byte at the route's centre and rate. The record is the
// capture's own (title "FM band" for an absolute path, else "Test band"; wide FM; band "fm"); it
// is handed to the engine, never added to the library.
namespace CaptureReplay {

// `replay.file` is an absolute path or a plain name in `recordingsFolder`. Returns the record,
// or the message of a recording that cannot be read (a SigMF file without its data, a damaged
// WAV file), in the words the open dialog would show.
std::variant<Recording, QString> recording(const CaptureRules::Replay& replay,
                                           const QString& recordingsFolder, const QDateTime& now);

}  // namespace CaptureReplay

// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/library/recording.h"

// Finds the recordings in the recordings folder that no library entry lists (the program was
// killed or crashed, or the power failed, between creating a file and adding its entry; or the
// entry was lost with a damaged library file) and describes each as a new entry from what its
// file says. Runs off the main thread: it reads directories and file headers and may repair a
// header. Any thread.
//
// A file is listed only when all of these hold:
// - it lies in the folder itself (never below it, so nothing in a Trash or elsewhere), and is a
//   regular file, not a link;
// - it is an audio clip in the clip writer's 44-byte header (16-bit mono PCM at 48 kHz), or an
//   I/Q recording the program opens (".sigmf-data" with its metadata, an I/Q ".wav", raw
//   ".cs16", ".cu8", ".cf32" or ".ci8" samples with their description beside them) holding at
//   least one pair;
// - no writer holds it open (the writers keep an flock() while recording) and it was last
//   changed before `before` (so a recording of the current run is never claimed);
// - no entry lists it already.
// A name in the recorders' form, "<yyyy-MM-dd HH.mm.ss> <title>[ #<n>][ (<k>)]", gives the entry
// its start, title and trigger; any other name gives its title (the name without the extension),
// and the file's last change its start. A clip's frequency is read from its title ("… 104.9 MHz");
// a clip whose title names none is listed at 0 Hz. Other files are left exactly as they are.
namespace RecordingRecovery {

// The note a recorder's file cut off by a crash carries.
inline constexpr const char* kNote = "Recovered after Sondrelix stopped while recording.";
// The note of any other file found without an entry.
inline constexpr const char* kFoundNote =
    "Listed again: found in the recordings folder without an entry.";
// The note instead when library.json could not be read in full at that start: the file was most
// likely listed in the part that was lost.
inline constexpr const char* kRelistedNote =
    "Listed again after the library file could not be read.";

// What a recorder's file name says.
struct OwnName {
    Recording::Kind kind = Recording::Kind::audio;
    QDateTime started;          // the stamp, in local time (whole seconds)
    QString title;              // the base name: the engine's title when recording began
    bool transmission = false;  // " #<n>": one clip of a recording per transmission
};
std::optional<OwnName> parseName(const QString& fileName);

// The frequency (Hz) and the decimals written at the end of an engine title ("… 99.2 MHz").
struct TitleFrequency {
    double hz = 0.0;
    int decimals = 0;
};
std::optional<TitleFrequency> frequencyInTitle(const QString& title);

struct Outcome {
    std::vector<Recording> recovered;  // newest first
    QStringList removed;               // names of leftovers that were removed
};

// Scans `folder`. `listed` holds the absolute paths of the files the library lists already.
// A clip's header is rewritten to tell the samples actually in the file (and a half sample at
// the end is cut off), so other programs read it in full too. A clip in the recorders' name form
// without samples, and a band recording's data file left empty without its metadata (a kill
// between creating the one and writing the other), are removed; they hold nothing. So is the
// temporary file of a metadata write that a kill cut off ("X.sigmf-meta.saving-" and six letters or
// digits, beside X.sigmf-data, changed before `before`).
Outcome scan(const QString& folder, const QSet<QString>& listed, const QDateTime& before);

}  // namespace RecordingRecovery

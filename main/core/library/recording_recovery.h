// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QDateTime>
#include <QSet>
#include <QString>
#include <QStringList>

#include "core/library/recording.h"

// Finds the recordings that the recorders left in the recordings folder without a library entry
// (the program was killed or crashed, or the power failed, between creating a file and adding
// its entry) and describes each as a new entry. Runs off the main thread: it reads directories
// and file headers and may repair a header. Any thread.
//
// A file counts as the recorders' own only when all of these hold:
// - it lies in the folder itself (never below it, so nothing in a Trash or elsewhere);
// - its name has the recorders' form, "<yyyy-MM-dd HH.mm.ss> <title>[ #<n>][ (<k>)]" with
//   ".wav" or ".sigmf-data";
// - an audio clip starts with the exact 44-byte header the clip writer writes (16-bit mono PCM at
//   48 kHz) and its title ends in the frequency the engine puts there ("… 104.9 MHz");
// - a band recording has the metadata file its writer puts beside it (ci16_le, described as this
//   program's band recording);
// - no writer holds it open (the writers keep an flock() while recording) and it was last
//   changed before `before` (so a recording of the current run is never claimed);
// - no entry lists it already.
// Other files are left exactly as they are.
namespace RecordingRecovery {

// The note a recovered entry carries.
inline constexpr const char* kNote = "Recovered after Sondrelix stopped while recording.";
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
// the end is cut off), so other programs read it in full too. An audio clip without samples,
// and a band recording's data file left empty without its metadata (a kill between creating the
// one and writing the other), are removed; they hold nothing. So is the temporary file of a
// metadata write that a kill cut off ("X.sigmf-meta.saving-" and six letters or digits, beside
// X.sigmf-data, changed before `before`).
Outcome scan(const QString& folder, const QSet<QString>& listed, const QDateTime& before);

}  // namespace RecordingRecovery

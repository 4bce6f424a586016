// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <stdexcept>

#include <QString>

#include "core/library/iq_format.h"

// Reads the description of an I/Q file written by other software, never its samples: SigMF
// (".sigmf-meta" beside ".sigmf-data"), two-channel WAV and RF64 (centre in an "auxi" chunk or in
// the file name), and raw sample files with a JSON sidecar. Stateless; any thread.
namespace IQImport {

// The failure of an import. `message` is shown to the user as it stands.
struct Failure : std::runtime_error {
    explicit Failure(const QString& text) : std::runtime_error(text.toStdString()), message(text) {}
    QString message;
};

// The extensions the open dialog offers, in this order.
inline const std::array<const char*, 7> fileExtensions = {"sigmf-meta", "sigmf-data", "wav", "cs16",
                                                          "cu8",        "cf32",       "ci8"};

// The file at local path `path` as a source ready to replay; throws Failure when it is not a
// readable I/Q recording. Dispatches on the lower-cased extension: "sigmf-meta"/"sigmf-data" to
// the SigMF reader, "wav" to the WAV/RF64 reader, anything else to the raw reader. A missing
// centre frequency is no failure: the source then has 100 MHz and frequencyKnown false.
IQSource open(const QString& path);

// A frequency in Hz found in a file name ("..._145500000Hz_...", "7100kHz", "433.92 MHz"), or
// none. The first of the Hz, MHz and kHz patterns that occurs decides.
std::optional<double> frequencyInName(const QString& name);

// The most chunks the WAV reader looks at before it must meet "data". Real recordings carry a
// handful (ds64, fmt, auxi, LIST, JUNK ...); the walk runs on the calling thread, and a crafted
// file of empty 8-byte chunks would otherwise hold it for minutes (2 million chunks took 3.7 s).
inline constexpr int kMaxWavChunks = 1024;

// Centre frequency a source gets when its file doesn't state one.
inline constexpr double kDefaultCenterHz = 100'000'000.0;

}  // namespace IQImport

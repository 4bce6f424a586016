// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include <QDateTime>
#include <QString>
#include <QUuid>
#include <nlohmann/json.hpp>

#include "core/library/iq_format.h"
#include "core/radio/demod_mode.h"

// One entry of the recordings library: an audio clip (48 kHz mono WAV written by the engine) or
// a band recording (I/Q samples: the engine's own SigMF data file, or another program's file
// that stays where it lies). A plain value, copied on every hand-over; only the main thread
// changes the library's copies. Build one by setting fields on a default record (g++ 12 warns
// about designated initialisers that leave members out); the defaults below are a new record's.
struct Recording {
    enum class Kind { audio, band };
    enum class Trigger { manual, transmission, schedule };
    enum class TranscriptState { done, noSpeech, failed, denied, unavailable };

    // The peak of a recording nobody measured (a band recording, one listed again from its
    // file), and of a silent clip: below the quietest sample 16 bits can hold (-90 dBFS), so no
    // measured clip reads it.
    static constexpr float kUnmeasuredPeakDB = -120.0f;

    QUuid id = QUuid::createUuid();
    Kind kind = Kind::audio;
    Trigger trigger = Trigger::manual;
    QString fileName;  // last path component; locates own files in the recordings folder
    QString title;
    double frequency = 0;  // Hz: tuned (audio) or centre (band)
    DemodMode mode;
    std::optional<QString> presetID;
    QDateTime started;
    double duration = 0;               // seconds
    std::int64_t bytes = 0;            // file size (a band recording's data file alone)
    double sampleRate = 0;             // 48,000 for audio; I/Q pairs per second for band
    float peakDB = kUnmeasuredPeakDB;  // dBFS of the loudest sample
    QString notes;
    bool starred = false;
    std::optional<QString> transcript;
    std::optional<TranscriptState> transcriptState;
    std::optional<IQFormat> iqFormat;
    std::optional<std::uint64_t> dataOffset;  // bytes before the first I/Q pair
    std::optional<QString> externalPath;      // absolute path of an opened file
    std::optional<bool> frequencyKnown;       // false: `frequency` is the 100 MHz default

    // The file: externalPath when present, else the recordings folder + the last path component
    // of fileName. Nothing checks that it exists. May create the recordings folder.
    QString url() const;
    bool isExternal() const { return externalPath.has_value(); }
    // The file as an I/Q source: format ci16, offset 0 and frequencyKnown true when absent.
    IQSource iqSource() const;
    // The thumbnails folder + the upper-case UUID text + ".png". May create that folder.
    QString thumbnailURL() const;

    // All 21 fields in order; floats numerically, so a NaN field makes a record unequal to
    // itself.
    bool operator==(const Recording& other) const;
};

size_t qHash(const Recording& recording, size_t seed = 0);

// "audio"/"band", "manual"/"transmission"/"schedule", "done"/"noSpeech"/... and back; the
// parsers accept exactly those texts, case-sensitively.
const char* rawValue(Recording::Kind kind);
const char* rawValue(Recording::Trigger trigger);
const char* rawValue(Recording::TranscriptState state);
std::optional<Recording::Kind> recordingKindFromRaw(std::string_view raw);
std::optional<Recording::Trigger> recordingTriggerFromRaw(std::string_view raw);
std::optional<Recording::TranscriptState> transcriptStateFromRaw(std::string_view raw);

// The UUID as library files and thumbnails name it: upper-case 8-4-4-4-12 hexadecimal.
QString canonicalUuidText(const QUuid& id);

// One JSON object; keys equal the field names. Absent optionals write no key. Dates are
// ISO 8601 UTC with whole seconds ("2025-03-01T18:04:05Z"). A non-finite number, which JSON
// cannot hold, is written as 0 (peakDB as -120, not measured) so the record stays readable.
// "peakDB" is always written; a record without one (files of earlier versions) reads as -120.
nlohmann::json toJson(const Recording& recording);
// Throws json_coding::JsonDecodeError when a required key is missing or has the wrong type, an
// optional key has the wrong type, a raw value names no case, the id is no UUID or the date text
// is not ISO 8601. Missing or null optional keys leave the field absent; unknown keys are
// ignored.
Recording recordingFromJson(const nlohmann::json& object);

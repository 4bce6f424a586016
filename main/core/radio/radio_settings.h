// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QDateTime>
#include <QString>

#include "core/common/json_coding.h"
#include "core/radio/demod_mode.h"

// One accepted clock calibration measured on a broadcast FM stereo pilot.
struct Calibration {
    double ppm = 0.0;        // clock error, parts per million
    double frequency = 0.0;  // Hz, the station the pilot was measured on
    QDateTime date;          // when it was accepted (millisecond precision)

    friend bool operator==(const Calibration&, const Calibration&) = default;
};

// The receiver settings that survive a restart, stored as settings.json in the support folder:
// one compact JSON object whose keys are the field names. The calibration date is written as
// seconds since 2001-01-01 00:00:00 UTC. The member defaults are the engine's settings on a first
// start; a damaged file falls back to them key by key.
struct Settings {
    double frequency = 104'900'000.0;  // Hz, the wanted (listening) frequency
    DemodMode mode = DemodMode::wfm;
    double bandwidth = 180'000.0;  // Hz
    double gain = 60.0;            // dB, manual receiver gain
    std::optional<bool> autoGain;  // absent: the engine takes true
    std::optional<Calibration> calibration;
    double ppm = 0.0;
    double volume = 0.6;    // 0...1
    double squelch = -1.0;  // -1 when off, else the level in dB
    double sampleRate =
        2'400'000.0;  // S/s of the view width; the engine maps unknown rates to the narrowest
    std::optional<bool> narrowFilter;  // absent: the engine takes false

    friend bool operator==(const Settings&, const Settings&) = default;

    // AppPaths::support() + "/settings.json".
    static QString filePath();

    // None when the file is missing (a first run) or cannot be read; one that is there but
    // cannot be read (no permission, a folder in its place) is moved aside like a damaged one, so
    // the next save starts a new file instead of replacing it. A file that is not a JSON
    // object, or in which a key is missing or does not decode, is moved aside to
    // "settings.json.damaged" (see setAsideDamaged) so that no later save destroys it; every key
    // that does decode is still used, the others take the member defaults, and the settings so
    // read are written back at once. Nothing is read from a file that is not an object. A file
    // set aside is reported to StoreProblems::shared().
    static std::optional<Settings> load();
    static std::optional<Settings> load(const QString& path);

    // Replaces the file atomically, unless it holds these settings already. Returns false, leaving
    // the previous file as it was, when the write fails or a field is not a finite number (JSON has
    // no form for it, and a file that does not decode would lose every setting at the next start).
    // A failure is reported to StoreProblems::shared() once, until a save succeeds; the engine's
    // next save tries again.
    bool save() const;
    bool save(const QString& path) const;
};

json_coding::Json toJson(const Calibration& calibration);
// Throws json_coding::JsonDecodeError unless all three keys are present with number values.
Calibration calibrationFromJson(const json_coding::Json& object);

json_coding::Json toJson(const Settings& settings);
// Throws json_coding::JsonDecodeError when a required key is missing, a value has the wrong type
// or the mode is not one of the five texts.
Settings settingsFromJson(const json_coding::Json& object);

// Reads a stored mode text; throws json_coding::JsonDecodeError for anything but the five texts.
DemodMode demodModeFromJson(const json_coding::Json& object, const char* key);

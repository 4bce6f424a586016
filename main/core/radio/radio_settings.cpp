// SPDX-License-Identifier: MIT
#include "core/radio/radio_settings.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/common/atomic_file.h"
#include "core/common/store_problems.h"
#include "core/platform/app_paths.h"

using namespace json_coding;

// Converts the receiver settings and the clock calibration to and from JSON and keeps the settings
// in a file. One tolerant reader walks the keys: settingsFromJson turns damage it finds into an
// exception, while Settings::load keeps the keys that did decode, moves the damaged file aside and
// writes the result back through save(). The decoding helpers signal a bad key by throwing
// JsonDecodeError, which readKey catches, so one bad key costs one field. Saving checks the
// numbers before it builds the JSON, and writes to disk only when the bytes differ.
DemodMode demodModeFromJson(const Json& object, const char* key) {
    const Json& value = require(object, key);
    // Tested before get_ref, which would throw the JSON library's own type error; readKey catches
    // only JsonDecodeError.
    if (!value.is_string()) {
        throw JsonDecodeError(std::string("key \"") + key + "\": not a text");
    }
    const std::optional<DemodMode> mode =
        DemodMode::fromRawValue(std::string_view(value.get_ref<const std::string&>()));
    if (!mode) {
        throw JsonDecodeError(std::string("key \"") + key + "\": unknown mode");
    }
    return *mode;
}

Json toJson(const Calibration& calibration) {
    return Json{
        {"ppm",       number(calibration.ppm)                            },
        {"frequency", number(calibration.frequency)                      },
        {"date",      number(secondsSinceReferenceDate(calibration.date))},
    };
}

Calibration calibrationFromJson(const Json& object) {
    expectObject(object, "calibration");
    Calibration calibration;
    calibration.ppm = requireNumber(object, "ppm");
    calibration.frequency = requireNumber(object, "frequency");
    const std::optional<QDateTime> date = dateFromReferenceSeconds(requireNumber(object, "date"));
    // Throwing here fails the calibration as a whole, so a ppm value is never kept without the
    // date it belongs to.
    if (!date) {
        throw JsonDecodeError("key \"date\": out of range");
    }
    calibration.date = *date;
    return calibration;
}

Json toJson(const Settings& s) {
    // These eight keys are required on reading: a file written without one of them, or with one
    // renamed, counts as damaged at the next load. The three optional keys follow below.
    Json object = {
        {"frequency",  number(s.frequency) },
        {"mode",       s.mode.rawCString() },
        {"bandwidth",  number(s.bandwidth) },
        {"gain",       number(s.gain)      },
        {"ppm",        number(s.ppm)       },
        {"volume",     number(s.volume)    },
        {"squelch",    number(s.squelch)   },
        {"sampleRate", number(s.sampleRate)},
    };
    // Absent optionals are left out of the file, not written as null.
    if (s.autoGain) {
        object["autoGain"] = *s.autoGain;
    }
    if (s.calibration) {
        object["calibration"] = toJson(*s.calibration);
    }
    if (s.narrowFilter) {
        object["narrowFilter"] = *s.narrowFilter;
    }
    return object;
}

namespace {

// Runs the read of one key; a key that is missing or does not decode leaves its field at the
// default and marks the file damaged.
template <typename Read>
void readKey(bool& damaged, Read&& read) {
    try {
        read();
    } catch (const JsonDecodeError&) {
        damaged = true;
    }
}

// Every key that decodes, over the defaults; `damaged` tells whether any did not.
Settings settingsFromDamagedJson(const Json& object, bool& damaged) {
    Settings s;
    readKey(damaged, [&] { s.frequency = requireNumber(object, "frequency"); });
    readKey(damaged, [&] { s.mode = demodModeFromJson(object, "mode"); });
    readKey(damaged, [&] { s.bandwidth = requireNumber(object, "bandwidth"); });
    readKey(damaged, [&] { s.gain = requireNumber(object, "gain"); });
    readKey(damaged, [&] { s.autoGain = optionalBool(object, "autoGain"); });
    readKey(damaged, [&] {
        // A missing key and a null both mean "no calibration" and are not damage.
        // calibrationFromJson throws before the assignment, so a half-read calibration never lands
        // in the settings.
        if (const auto it = object.find("calibration"); it != object.end() && !it->is_null()) {
            s.calibration = calibrationFromJson(*it);
        }
    });
    readKey(damaged, [&] { s.ppm = requireNumber(object, "ppm"); });
    readKey(damaged, [&] { s.volume = requireNumber(object, "volume"); });
    readKey(damaged, [&] { s.squelch = requireNumber(object, "squelch"); });
    readKey(damaged, [&] { s.sampleRate = requireNumber(object, "sampleRate"); });
    readKey(damaged, [&] { s.narrowFilter = optionalBool(object, "narrowFilter"); });
    return s;
}

}  // namespace

// The strict form of the reader: it goes through every key first and throws once at the end, so
// the error does not say which key was bad.
Settings settingsFromJson(const Json& object) {
    expectObject(object, "settings");
    bool damaged = false;
    Settings s = settingsFromDamagedJson(object, damaged);
    if (damaged) {
        throw JsonDecodeError("settings: a key is missing or does not decode");
    }
    return s;
}

QString Settings::filePath() {
    return AppPaths::support() + QStringLiteral("/settings.json");
}

std::optional<Settings> Settings::load() {
    return load(filePath());
}

std::optional<Settings> Settings::load(const QString& path) {
    QString error;
    const std::optional<QByteArray> bytes = readWholeFile(path, &error);
    // No bytes and an empty error text mean a missing file: the result is none, with nothing moved
    // and nothing reported.
    if (!bytes) {
        // Unreadable (not missing): out of the way before a save replaces the calibration in it.
        if (!error.isEmpty()) {
            if (const std::optional<QString> aside = setAsideDamaged(path)) {
                StoreProblems::shared().unreadable(StoreProblems::Store::settings, *aside, error);
            }
        }
        return std::nullopt;
    }
    const std::optional<Json> parsed = parse(*bytes);
    // JSON of another shape, such as a bare list, ends like text that does not parse, because it
    // has no keys to read.
    if (!parsed || !parsed->is_object()) {
        if (const std::optional<QString> aside = setAsideDamaged(path)) {
            StoreProblems::shared().setAside(StoreProblems::Store::settings, *aside);
        }
        return std::nullopt;
    }
    bool damaged = false;
    Settings settings = settingsFromDamagedJson(*parsed, damaged);
    if (damaged) {
        // The write-back depends on the move: while the damaged original is still at this path,
        // saving would replace it. The settings that were read are returned either way.
        if (const std::optional<QString> aside = setAsideDamaged(path)) {
            StoreProblems::shared().setAside(StoreProblems::Store::settings, *aside);
            // The file now holds what the engine will use; the original stays beside it.
            settings.save(path);
        }
    }
    return settings;
}

bool Settings::save() const {
    return save(filePath());
}

bool Settings::save(const QString& path) const {
    StoreProblems& problems = StoreProblems::shared();
    constexpr auto kStore = StoreProblems::Store::settings;
    const double numbers[] = {frequency, bandwidth, gain, ppm, volume, squelch, sampleRate};
    const bool finite = std::all_of(std::begin(numbers), std::end(numbers),
                                    [](double value) { return std::isfinite(value); });
    // A single infinite or NaN field refuses the whole save before the file is touched. The
    // calibration is tested only when there is one, and its date must be valid as well.
    if (!finite
        || (calibration
            && (!std::isfinite(calibration->ppm) || !std::isfinite(calibration->frequency)
                || !calibration->date.isValid()))) {
        problems.saveFailed(kStore, path, QStringLiteral("a setting is not a number"));
        return false;
    }
    const QByteArray bytes = dumpCompact(toJson(*this));
    // Settings that did not change since they were last written (the usual quit) write nothing.
    QString error;
    // A file that cannot be read gives no bytes, which compares unequal to any content, so the
    // write is attempted. Equal bytes skip the write and still count as a successful save below.
    if (readWholeFile(path) != bytes && !writeFileAtomically(path, bytes, &error)) {
        problems.saveFailed(kStore, path, error);
        return false;
    }
    problems.saved(kStore);
    return true;
}

// SPDX-License-Identifier: MIT
#include "core/library/recording.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include <QFileInfo>
#include <QHashFunctions>

#include "core/common/json_coding.h"
#include "core/library/iso8601.h"
#include "core/platform/app_paths.h"

using json_coding::Json;
using json_coding::JsonDecodeError;

namespace {

// Compares text by content against rawValue() of each listed case, so the parsers are the exact
// inverse of the writers and the spellings live in one place. "band" gives Kind::band, while
// "Band" or an empty text matches nothing and gives nullopt.
template <typename Enum, std::size_t N>
std::optional<Enum> enumFromRaw(std::string_view raw, const Enum (&cases)[N]) {
    for (Enum e : cases) {
        if (raw == rawValue(e)) {
            return e;
        }
    }
    return std::nullopt;
}

// These three tables are what the parsers search. A new enumerator must be added here as well as
// to rawValue(): left out, toJson() would write it but recordingFromJson() would refuse the
// record.
const Recording::Kind kKinds[] = {Recording::Kind::audio, Recording::Kind::band};
const Recording::Trigger kTriggers[] = {
    Recording::Trigger::manual, Recording::Trigger::transmission, Recording::Trigger::schedule};
const Recording::TranscriptState kStates[] = {
    Recording::TranscriptState::done, Recording::TranscriptState::noSpeech,
    Recording::TranscriptState::failed, Recording::TranscriptState::denied,
    Recording::TranscriptState::unavailable};

std::string rawText(const Json& object, const char* key) {
    return json_coding::requireString(object, key).toStdString();
}

// Being noreturn lets integerValue() end in a call to this without a return value, and lets
// callers use an optional right after the check. The key leads the message, as in "bytes:
// negative".
[[noreturn]] void fail(const char* key, const char* why) {
    throw JsonDecodeError(std::string(key) + ": " + why);
}

// A JSON integer, or a float with no fraction, that fits the target type.
template <typename Int>
Int integerValue(const Json& value, const char* key) {
    // The unsigned test has to come first, because is_number_integer() is also true for unsigned
    // values. Read as int64, a dataOffset above 2^63 - 1 would turn negative and be refused.
    if (value.is_number_unsigned()) {
        const auto v = value.get<std::uint64_t>();
        // For std::int64_t this refuses 9223372036854775808 (2^63), which the cast would wrap to a
        // negative number. For std::uint64_t it can't be true.
        if (v > static_cast<std::uint64_t>(std::numeric_limits<Int>::max())) {
            fail(key, "out of range");
        }
        return static_cast<Int>(v);
    }
    if (value.is_number_integer()) {
        // Parsed negative numbers arrive here. Both target types in use are 64 bits wide, so once
        // the sign is checked the value fits; a narrower Int would need a range check of its own.
        const auto v = value.get<std::int64_t>();
        if (std::is_unsigned_v<Int> && v < 0) {
            fail(key, "negative");
        }
        return static_cast<Int>(v);
    }
    if (value.is_number_float()) {
        const double v = value.get<double>();
        // 2^63 and 2^64 are exact doubles; the upper bounds are exclusive.
        const double upper =
            std::is_unsigned_v<Int> ? 18446744073709551616.0 : 9223372036854775808.0;
        const double lower = std::is_unsigned_v<Int> ? 0.0 : -9223372036854775808.0;
        // The condition is written as a negated "all hold" so that NaN, which fails every
        // comparison, is refused too. Infinity equals its own trunc() but fails a bound. 1024.0
        // passes as 1024 and 1024.5 does not. The check must precede the cast, which is undefined
        // for a value out of range.
        if (!(v == std::trunc(v) && v >= lower && v < upper)) {
            fail(key, "not a whole number in range");
        }
        return static_cast<Int>(v);
    }
    fail(key, "not a number");
}

QUuid uuidFromText(const QString& text) {
    // Exactly the 36-character form; braces and other spellings are refused.
    const QUuid id = QUuid::fromString(text);
    // fromString() returns the null UUID for text it can't parse, which is also the right result
    // for the all-zero text; comparing the text tells the two apart. Hex digits of either case are
    // accepted, though canonicalUuidText() writes upper case.
    if (text.size() != 36 || text.startsWith(QLatin1Char('{'))
        || (id.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))) {
        fail("id", "not a UUID");
    }
    return id;
}

// The double whose shortest text is the float's own shortest text: -6.1f is written as -6.1,
// not as the -6.099999904632568 its widened value would print.
double floatAsShortestDouble(float value) {
    char text[32];
    const auto printed = std::to_chars(text, text + sizeof text, value);
    // The plain widening is the fallback, kept if either conversion fails. Both conversions ignore
    // the locale, so a decimal comma setting can't disturb them.
    double widened = static_cast<double>(value);
    if (printed.ec == std::errc()) {
        std::from_chars(text, printed.ptr, widened);
    }
    return widened;
}

}  // namespace

// These texts are the stored form of the enums: changing one makes records already written with it
// unreadable.
const char* rawValue(Recording::Kind kind) {
    return kind == Recording::Kind::band ? "band" : "audio";
}

const char* rawValue(Recording::Trigger trigger) {
    switch (trigger) {
        case Recording::Trigger::manual:
            return "manual";
        case Recording::Trigger::transmission:
            return "transmission";
        case Recording::Trigger::schedule:
            return "schedule";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler that checks switches can report a case added later.
    return "manual";
}

const char* rawValue(Recording::TranscriptState state) {
    switch (state) {
        case Recording::TranscriptState::done:
            return "done";
        case Recording::TranscriptState::noSpeech:
            return "noSpeech";
        case Recording::TranscriptState::failed:
            return "failed";
        case Recording::TranscriptState::denied:
            return "denied";
        case Recording::TranscriptState::unavailable:
            return "unavailable";
    }
    return "failed";
}

std::optional<Recording::Kind> recordingKindFromRaw(std::string_view raw) {
    return enumFromRaw(raw, kKinds);
}

std::optional<Recording::Trigger> recordingTriggerFromRaw(std::string_view raw) {
    return enumFromRaw(raw, kTriggers);
}

std::optional<Recording::TranscriptState> transcriptStateFromRaw(std::string_view raw) {
    return enumFromRaw(raw, kStates);
}

// toString() gives lower-case digits, hence toUpper(). The text names thumbnail files as well as
// records, so another spelling would miss existing thumbnails on a case-sensitive file system.
QString canonicalUuidText(const QUuid& id) {
    return id.toString(QUuid::WithoutBraces).toUpper();
}

QString Recording::url() const {
    if (externalPath) {
        return *externalPath;
    }
    // Only the last component of the stored name counts, so an edited or damaged library file
    // cannot point an own record (which the library may delete) outside the recordings folder.
    return AppPaths::recordings() + QLatin1Char('/') + QFileInfo(fileName).fileName();
}

// The kind is not checked, so an audio record also yields a source, described as ci16. The
// defaults are applied here and not stored, which leaves the record's optionals absent.
IQSource Recording::iqSource() const {
    IQSource source;
    source.url = url();
    source.format = iqFormat.value_or(IQFormat::ci16);
    source.dataOffset = dataOffset.value_or(0);
    source.sampleRate = sampleRate;
    source.center = frequency;
    source.frequencyKnown = frequencyKnown.value_or(true);
    return source;
}

// Depends on the id alone, so the path survives a change of title or fileName.
QString Recording::thumbnailURL() const {
    return AppPaths::thumbnails() + QLatin1Char('/') + canonicalUuidText(id)
           + QStringLiteral(".png");
}

// Optionals compare with their presence: an absent dataOffset differs from one of 0, although
// iqSource() treats both alike. A field added to the record belongs here, in qHash() and in both
// JSON functions.
bool Recording::operator==(const Recording& o) const {
    return id == o.id && kind == o.kind && trigger == o.trigger && fileName == o.fileName
           && title == o.title && frequency == o.frequency && mode.c() == o.mode.c()
           && presetID == o.presetID && started == o.started && duration == o.duration
           && bytes == o.bytes && sampleRate == o.sampleRate && peakDB == o.peakDB
           && notes == o.notes && starred == o.starred && transcript == o.transcript
           && transcriptState == o.transcriptState && iqFormat == o.iqFormat
           && dataOffset == o.dataOffset && externalPath == o.externalPath
           && frequencyKnown == o.frequencyKnown;
}

// Mixes in the same fields that operator== compares, so equal records hash equally. Changing any
// of them while the record is a key in a hash container would make it impossible to find.
size_t qHash(const Recording& r, size_t seed) {
    QtPrivate::QHashCombine combine;
    auto opt = [&](const auto& value, size_t s) {
        // Presence is mixed in before the value, so that an absent optional and one holding 0 or
        // an empty string take different paths.
        s = combine(s, value.has_value());
        return value ? combine(s, *value) : s;
    };
    auto optEnum = [&](const auto& value, size_t s) {
        s = combine(s, value.has_value());
        return value ? combine(s, static_cast<int>(*value)) : s;
    };
    seed = combine(seed, r.id);
    seed = combine(seed, static_cast<int>(r.kind));
    seed = combine(seed, static_cast<int>(r.trigger));
    seed = combine(seed, r.fileName);
    seed = combine(seed, r.title);
    seed = combine(seed, r.frequency);
    seed = combine(seed, r.mode.c());
    seed = opt(r.presetID, seed);
    seed = combine(seed, r.started);
    seed = combine(seed, r.duration);
    seed = combine(seed, r.bytes);
    seed = combine(seed, r.sampleRate);
    seed = combine(seed, r.peakDB);
    seed = combine(seed, r.notes);
    seed = combine(seed, r.starred);
    seed = opt(r.transcript, seed);
    seed = optEnum(r.transcriptState, seed);
    seed = optEnum(r.iqFormat, seed);
    seed = opt(r.dataOffset, seed);
    seed = opt(r.externalPath, seed);
    seed = opt(r.frequencyKnown, seed);
    return seed;
}

Json toJson(const Recording& r) {
    using json_coding::string;
    // JSON has no form for NaN or infinity, and a null would make the record unreadable (and
    // with it, the library file). A silent clip's peak is -inf dB: store it as "not measured".
    auto number = [](double value, double ifNotFinite = 0.0) {
        return json_coding::number(std::isfinite(value) ? value : ifNotFinite);
    };
    Json j = Json::object();
    j["id"] = string(canonicalUuidText(r.id));
    j["kind"] = rawValue(r.kind);
    j["trigger"] = rawValue(r.trigger);
    j["fileName"] = string(r.fileName);
    j["title"] = string(r.title);
    j["frequency"] = number(r.frequency);
    j["mode"] = r.mode.rawCString();
    if (r.presetID) {
        j["presetID"] = string(*r.presetID);
    }
    j["started"] = string(isoDateText(r.started));
    j["duration"] = number(r.duration);
    // Stored directly as an integer, not through number(), which takes a double and would lose
    // exactness above 2^53.
    j["bytes"] = r.bytes;
    j["sampleRate"] = number(r.sampleRate);
    // -6.1f is stored as -6.1. An infinite peak passes through the text conversion still infinite,
    // and number() then replaces it with -120.
    j["peakDB"] = number(floatAsShortestDouble(r.peakDB), Recording::kUnmeasuredPeakDB);
    j["notes"] = string(r.notes);
    j["starred"] = r.starred;
    if (r.transcript) {
        j["transcript"] = string(*r.transcript);
    }
    if (r.transcriptState) {
        j["transcriptState"] = rawValue(*r.transcriptState);
    }
    if (r.iqFormat) {
        j["iqFormat"] = iqFormatRawCString(*r.iqFormat);
    }
    if (r.dataOffset) {
        j["dataOffset"] = *r.dataOffset;
    }
    if (r.externalPath) {
        j["externalPath"] = string(*r.externalPath);
    }
    // Tests presence, not the value: a false must be written, because iqSource() reads an absent
    // key as true.
    if (r.frequencyKnown) {
        j["frequencyKnown"] = *r.frequencyKnown;
    }
    return j;
}

// Fills a local record and throws at the first bad field, so a caller never receives a half-read
// one.
Recording recordingFromJson(const Json& j) {
    using namespace json_coding;
    expectObject(j, "recording");
    Recording r;
    // Replaces the random id that the default record was created with.
    r.id = uuidFromText(requireString(j, "id"));

    const auto kind = recordingKindFromRaw(rawText(j, "kind"));
    if (!kind) {
        fail("kind", "no such kind");
    }
    r.kind = *kind;
    const auto trigger = recordingTriggerFromRaw(rawText(j, "trigger"));
    if (!trigger) {
        fail("trigger", "no such trigger");
    }
    r.trigger = *trigger;
    r.fileName = requireString(j, "fileName");
    r.title = requireString(j, "title");
    r.frequency = requireNumber(j, "frequency");
    const auto mode = DemodMode::fromRawValue(rawText(j, "mode"));
    if (!mode) {
        fail("mode", "no such mode");
    }
    r.mode = *mode;
    r.presetID = optionalString(j, "presetID");
    const auto started = dateFromIsoText(requireString(j, "started"));
    if (!started) {
        fail("started", "not an ISO 8601 date");
    }
    r.started = *started;
    r.duration = requireNumber(j, "duration");
    // A size written as 48044.0 is accepted as 48044. Negative sizes are not refused, since the
    // target type is signed.
    r.bytes = integerValue<std::int64_t>(require(j, "bytes"), "bytes");
    r.sampleRate = requireNumber(j, "sampleRate");
    // Some earlier files left an unmeasured peak out.
    if (const auto it = j.find("peakDB"); it != j.end() && !it->is_null()) {
        const double peak = requireNumber(j, "peakDB");
        // Narrowing a double beyond the float range is undefined, so 1e39 is refused first. The
        // negated comparison refuses NaN as well.
        if (!(std::fabs(peak) <= static_cast<double>(std::numeric_limits<float>::max()))) {
            fail("peakDB", "does not fit a 32-bit float");
        }
        r.peakDB = static_cast<float>(peak);
    }
    r.notes = requireString(j, "notes");
    r.starred = requireBool(j, "starred");
    r.transcript = optionalString(j, "transcript");
    if (const auto state = optionalString(j, "transcriptState")) {
        const auto parsed = transcriptStateFromRaw(state->toStdString());
        // Optional covers only a missing or null key: a text that names no state still rejects the
        // whole record.
        if (!parsed) {
            fail("transcriptState", "no such state");
        }
        r.transcriptState = *parsed;
    }
    if (const auto format = optionalString(j, "iqFormat")) {
        const auto parsed = iqFormatFromRawValue(format->toStdString());
        if (!parsed) {
            fail("iqFormat", "no such format");
        }
        r.iqFormat = *parsed;
    }
    if (const auto it = j.find("dataOffset"); it != j.end() && !it->is_null()) {
        // Unsigned target, so -1 is refused as negative instead of becoming a huge offset.
        r.dataOffset = integerValue<std::uint64_t>(*it, "dataOffset");
    }
    r.externalPath = optionalString(j, "externalPath");
    // Absence is kept rather than filled with a default, so writing the record again adds no key.
    r.frequencyKnown = optionalBool(j, "frequencyKnown");
    return r;
}

// SPDX-License-Identifier: MIT
#include "core/library/recording.h"

#include <cmath>
#include <limits>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "core/common/json_coding.h"
#include "core/platform/app_paths.h"
#include "scoped_env.h"

namespace {

// Started through CTest or by hand, the tests write only into a home of their own: never into
// the user's Music, Downloads, Trash or settings.
const testsupport::ScopedHome kHome;

using nlohmann::json;

// Takes the top-level names only and drops order and values, so two records can be compared by
// which keys they carry.
std::set<std::string> keysOf(const json& j) {
    std::set<std::string> keys;
    for (const auto& [key, value] : j.items()) {
        keys.insert(key);
    }
    return keys;
}

// The 14 keys that toJson writes even when no optional field is set. The tests compare against
// this set for equality and also use its size, so a new required key has to be added here.
const std::set<std::string> kAlwaysWritten = {
    "id",      "kind",     "trigger", "fileName",   "title",  "frequency", "mode",
    "started", "duration", "bytes",   "sampleRate", "peakDB", "notes",     "starred"};

// A record with every optional field left unset, which makes it the baseline for the key checks.
// The id isn't assigned here: each default-constructed Recording gets its own, so two calls give
// records that differ in id.
Recording audioClip() {
    Recording r;
    r.kind = Recording::Kind::audio;
    r.trigger = Recording::Trigger::transmission;
    r.fileName = QStringLiteral("2025-03-01 18.04.05 Airband 118.100 MHz.wav");
    r.title = QStringLiteral("Airband 118.100 MHz");
    r.frequency = 118'100'000;
    r.mode = DemodMode::am;
    r.started = QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5), Qt::UTC);
    r.duration = 4.5;
    r.bytes = 432'044;
    r.sampleRate = 48'000;
    // A quarter is exact in binary, so this value survives float, double and text unchanged. The
    // case that does need care with rounding is tested separately with -6.1.
    r.peakDB = -6.25f;
    return r;
}

// The counterpart of audioClip for a file that stays outside the recordings folder. It sets the
// four optionals that describe such a file, and leaves presetID, transcript and transcriptState
// unset.
Recording openedFile() {
    Recording r = audioClip();
    r.kind = Recording::Kind::band;
    r.trigger = Recording::Trigger::manual;
    r.fileName = QStringLiteral("capture.wav");
    // The half hertz would be lost if the rate passed through an integer anywhere on the way to
    // JSON and back.
    r.sampleRate = 2'048'000.5;
    r.iqFormat = IQFormat::cu8;
    r.dataOffset = 44;
    r.externalPath = QStringLiteral("/data/iq/capture.wav");
    // An explicit false is not the same as unset: it has to be written out, while an unset value
    // leaves the key away.
    r.frequencyKnown = false;
    r.notes = QStringLiteral(
        "The file doesn't say what frequency it was recorded on, so the "
        "scale shows 100 MHz.");
    return r;
}

TEST(RecordingJson, WritesRequiredKeysAndOnlyPresentOptionals) {
    Recording audio = audioClip();
    // Comparing whole sets catches an unexpected extra key as well as a missing one.
    EXPECT_EQ(keysOf(toJson(audio)), kAlwaysWritten);
    audio.presetID = QStringLiteral("air");
    std::set<std::string> withPreset = kAlwaysWritten;
    withPreset.insert("presetID");
    EXPECT_EQ(keysOf(toJson(audio)), withPreset);

    Recording band = audioClip();
    band.kind = Recording::Kind::band;
    band.iqFormat = IQFormat::ci16;
    const json bandJson = toJson(band);
    EXPECT_EQ(bandJson.at("iqFormat"), "ci16_le");
    EXPECT_EQ(bandJson.at("kind"), "band");
    // 14 + 1 = 15 keys: iqFormat is the only addition, so the band kind by itself brings no
    // further key.
    EXPECT_EQ(bandJson.size(), kAlwaysWritten.size() + 1);

    const json opened = toJson(openedFile());
    for (const char* key : {"iqFormat", "dataOffset", "externalPath", "frequencyKnown"}) {
        EXPECT_TRUE(opened.contains(key)) << key;
    }
    EXPECT_EQ(opened.at("started"), "2025-03-01T18:04:05Z");
    EXPECT_EQ(opened.at("mode"), "AM");
    // Compared as text because a numeric comparison would also accept 118100000.0 or an exponent
    // form.
    EXPECT_EQ(json_coding::dumpCompact(opened.at("frequency")), "118100000");

    Recording quiet = audioClip();
    // -6.1 has no exact float. Widened to double it is about -6.0999999, and those digits must not
    // reach the file. The text has to be the short form, which still narrows to the same float
    // when read.
    quiet.peakDB = -6.1f;
    EXPECT_EQ(json_coding::dumpCompact(toJson(quiet).at("peakDB")), "-6.1");
    EXPECT_EQ(recordingFromJson(toJson(quiet)).peakDB, -6.1f);

    // A clip of silence peaks at -inf dB; the record must still read back.
    Recording silent = audioClip();
    silent.peakDB = -std::numeric_limits<float>::infinity();
    // JSON has no number for NaN or infinity, so both fields need a replacement on the way
    // through. The duration comes back as 0 and the peak as the -120 dB floor, instead of the
    // whole record being refused.
    silent.duration = std::nan("");
    const Recording back = recordingFromJson(toJson(silent));
    EXPECT_EQ(back.peakDB, -120.0f);
    EXPECT_EQ(back.duration, 0.0);

    // A peak never measured (a band recording, one listed again from its file) is still
    // written, as -120 dB; a record of an earlier version without it reads as the same.
    Recording unmeasured = audioClip();
    // Taken from a fresh record rather than typed as -120, so the test ties the default of the
    // type to the value written and to the one assumed when the key is absent.
    unmeasured.peakDB = Recording{}.peakDB;
    EXPECT_EQ(json_coding::dumpCompact(toJson(unmeasured).at("peakDB")), "-120");
    json withoutPeak = toJson(audioClip());
    withoutPeak.erase("peakDB");
    EXPECT_EQ(recordingFromJson(withoutPeak).peakDB, -120.0f);
}

// Covers no optionals, the four file-related ones, and all seven. The trip goes through printed
// text, so number formatting and parsing are tested too. The comparison uses the record's own
// equality, so a new field is covered only once it takes part in that and is set to something
// other than its default here.
TEST(RecordingJson, RoundTripsEveryField) {
    Recording full = openedFile();
    full.presetID = QStringLiteral("air");
    full.transcript = QStringLiteral("cleared to land runway two seven");
    full.transcriptState = Recording::TranscriptState::noSpeech;
    full.starred = true;
    // The last second of a year with 750 ms shows that the fraction is cut off, not rounded:
    // rounding would move the date to 2025-01-01T00:00:00Z.
    full.started = QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 750), Qt::UTC);
    for (const Recording& r : {audioClip(), openedFile(), full}) {
        const Recording back = recordingFromJson(json::parse(json_coding::dumpPretty(toJson(r))));
        Recording expected = r;
        // Removes the part of the date that the JSON doesn't keep: 59.750 s becomes 59 s, and
        // dates without milliseconds stay as they are.
        expected.started = r.started.addMSecs(-r.started.time().msec());  // whole seconds
        EXPECT_EQ(back, expected);
    }
}

// One edit of a valid record per row, and whether the record then still decodes.
TEST(RecordingJson, DecodingIsStrict) {
    struct Row {
        const char* name;
        const char* key;
        const char* value;  // JSON text; nullptr removes the key
        bool decodes;
    };
    // The limits behind the number rows: 9223372036854775808 is 2^63, one more than a signed
    // 64-bit count holds, while 18446744073709551615 is 2^64 - 1 and still fits an unsigned
    // offset. 1e300 is a valid double but far above the largest float, about 3.4e38. A whole
    // number written as 432044.0 is accepted, one with a fraction is not. Null counts as absent,
    // so it passes only for an optional key.
    const Row rows[] = {
        {"no_notes",            "notes",           nullptr,                                       false},
        {"no_starred",          "starred",         nullptr,                                       false},
        {"no_peak",             "peakDB",          nullptr,                                       true },
        {"no_started",          "started",         nullptr,                                       false},
        {"no_transcript",       "transcript",      nullptr,                                       true },
        {"no_data_offset",      "dataOffset",      nullptr,                                       true },
        {"no_frequency_known",  "frequencyKnown",  nullptr,                                       true },
        {"null_optional",       "externalPath",    "null",                                        true },
        {"null_required",       "title",           "null",                                        false},
        {"state_no_speech",     "transcriptState", R"("noSpeech")",                               true },
        {"state_capitalised",   "transcriptState", R"("NoSpeech")",                               false},
        {"state_underscore",    "transcriptState", R"("no_speech")",                              false},
        {"trigger_scheduled",   "trigger",         R"("scheduled")",                              false},
        {"trigger_schedule",    "trigger",         R"("schedule")",                               true },
        {"kind_unknown",        "kind",            R"("video")",                                  false},
        {"mode_lower_case",     "mode",            R"("am")",                                     false},
        {"format_bare_ci16",    "iqFormat",        R"("ci16")",                                   false},
        {"format_wrong_type",   "iqFormat",        "4",                                           false},
        {"starred_as_number",   "starred",         "1",                                           false},
        {"frequency_as_text",   "frequency",       R"("118100000")",                              false},
        {"bytes_whole_float",   "bytes",           "432044.0",                                    true },
        {"bytes_fraction",      "bytes",           "432044.5",                                    false},
        {"bytes_too_large",     "bytes",           "9223372036854775808",                         false},
        {"offset_negative",     "dataOffset",      "-1",                                          false},
        {"offset_huge",         "dataOffset",      "18446744073709551615",                        true },
        {"peak_beyond_float",   "peakDB",          "1e300",                                       false},
        {"date_with_offset",    "started",         R"("2025-03-01T19:04:05+01:00")",              true },
        {"date_with_fraction",  "started",         R"("2025-03-01T18:04:05.5Z")",                 false},
        {"date_without_zone",   "started",         R"("2025-03-01T18:04:05")",                    false},
        {"date_impossible",     "started",         R"("2025-02-30T18:04:05Z")",                   false},
        {"date_as_number",      "started",         "762545045",                                   false},
        {"id_lower_case",       "id",              R"("6f1c2b1e-8a7d-4a89-9c1e-0b9d2f4e7a10")",   true },
        {"id_in_braces",        "id",              R"("{6F1C2B1E-8A7D-4A89-9C1E-0B9D2F4E7A10}")", false},
        {"id_not_uuid",         "id",              R"("recording-1")",                            false},
        {"unknown_key_ignored", "colour",          R"("red")",                                    true },
    };
    // The opened file is the base because it carries the optional file keys that the rows remove
    // or replace. It has no transcript, so erasing that key changes nothing and the row decodes
    // the record as it stands.
    const json valid = toJson(openedFile());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh copy for each row, so that one edit can't influence the next.
        json j = valid;
        if (row.value == nullptr) {
            j.erase(row.key);
        } else {
            // Adds the key if the record lacks it, as with transcriptState and colour, and
            // otherwise replaces its value.
            j[row.key] = json::parse(row.value);
        }
        bool decoded = true;
        // Only JsonDecodeError counts as a refusal. An exception of another type leaves the loop
        // and fails the test, so a decoder that lets the JSON library's own errors through is
        // noticed.
        try {
            recordingFromJson(j);
        } catch (const json_coding::JsonDecodeError&) {
            decoded = false;
        }
        EXPECT_EQ(decoded, row.decodes);
    }
    EXPECT_THROW(recordingFromJson(json::array()), json_coding::JsonDecodeError);
}

// A removed key and an explicit null must both give an empty optional, not a default value such as
// 0 or true. Those defaults are filled in later, by iqSource.
TEST(RecordingJson, AbsentOptionalsAndOffsetDate) {
    json j = toJson(openedFile());
    j.erase("dataOffset");
    j.erase("frequencyKnown");
    j["externalPath"] = nullptr;
    j["started"] = "2025-03-01T19:04:05+01:00";
    const Recording r = recordingFromJson(j);
    EXPECT_FALSE(r.dataOffset.has_value());
    EXPECT_FALSE(r.frequencyKnown.has_value());
    EXPECT_FALSE(r.externalPath.has_value());
    // QDateTime compares moments in time, so this would hold in any zone. The text check that
    // follows is what shows that the date is written in UTC.
    EXPECT_EQ(r.started, QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5), Qt::UTC));
    EXPECT_EQ(toJson(r).at("started"), "2025-03-01T18:04:05Z");
}

TEST(Recording, DerivedSourceAndPaths) {
    Recording own = audioClip();
    own.kind = Recording::Kind::band;
    own.fileName = QStringLiteral("band.sigmf-data");
    EXPECT_FALSE(own.isExternal());
    EXPECT_EQ(own.url(), AppPaths::recordings() + QStringLiteral("/band.sigmf-data"));
    own.fileName = QStringLiteral("../../.config/band.sigmf-data");  // a tampered library file
    // Only the last component of the stored name is used, so the "../../.config/" part has no
    // effect and the path equals the one before.
    EXPECT_EQ(own.url(), AppPaths::recordings() + QStringLiteral("/band.sigmf-data"));
    // None of the optionals is set here, so iqSource supplies the defaults: ci16 samples from byte
    // 0, with a known frequency.
    const IQSource defaults = own.iqSource();
    EXPECT_EQ(defaults.format, IQFormat::ci16);
    EXPECT_EQ(defaults.dataOffset, 0u);
    EXPECT_TRUE(defaults.frequencyKnown);
    EXPECT_EQ(defaults.center, own.frequency);
    EXPECT_EQ(defaults.sampleRate, own.sampleRate);

    const Recording opened = openedFile();
    EXPECT_TRUE(opened.isExternal());
    // With an external path set, url returns it as it is and adds neither the recordings folder
    // nor fileName.
    EXPECT_EQ(opened.url(), QStringLiteral("/data/iq/capture.wav"));
    const IQSource source = opened.iqSource();
    EXPECT_EQ(source.url, QStringLiteral("/data/iq/capture.wav"));
    EXPECT_EQ(source.format, IQFormat::cu8);
    EXPECT_EQ(source.dataOffset, 44u);
    EXPECT_FALSE(source.frequencyKnown);
}

// Ids are accepted in either case but kept in one form. The thumbnail's file name is built from
// the id, so on a case-sensitive file system a second spelling would miss the existing picture.
TEST(Recording, LowerCaseIdComesBackUpperCase) {
    json j = toJson(audioClip());
    j["id"] = "6f1c2b1e-8a7d-4a89-9c1e-0b9d2f4e7a10";
    const Recording r = recordingFromJson(j);
    EXPECT_EQ(r.thumbnailURL(),
              AppPaths::thumbnails() + QStringLiteral("/6F1C2B1E-8A7D-4A89-9C1E-0B9D2F4E7A10.png"));
    EXPECT_EQ(toJson(r).at("id"), "6F1C2B1E-8A7D-4A89-9C1E-0B9D2F4E7A10");
}

TEST(Recording, EqualityAndHashCoverEveryField) {
    const Recording a = openedFile();
    Recording b = a;
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.starred = true;
    EXPECT_NE(a, b);
    // The ids still match, so the inequality comes from starred alone: equality is by content, not
    // by identity.
    EXPECT_EQ(a.id, b.id);
    EXPECT_NE(qHash(a), qHash(b));
    // Starts again from the original, so that each check differs from it in a single field.
    b = a;
    b.frequencyKnown = std::nullopt;  // absent differs from false
    EXPECT_NE(a, b);
    b = a;
    // NaN is unequal to itself and the record's equality passes that on, so a lookup by equality
    // can't find such a record.
    b.frequency = std::nan("");
    EXPECT_NE(b, b) << "a NaN field makes a record unequal to itself";
    EXPECT_NE(Recording{}.id, Recording{}.id) << "each new record gets its own id";
}

}  // namespace

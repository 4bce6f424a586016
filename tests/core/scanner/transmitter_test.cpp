// SPDX-License-Identifier: MIT
#include "core/scanner/transmitter.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/scanner/json_read.h"
#include "scanner_fixtures.h"

using scannertest::at;

namespace {

// A record as it stands after one 4 s sighting. Each test changes only the fields it is about, so
// the values here are also the expected results of the untouched ones.
Transmitter fresh() {
    Transmitter t;
    t.id = QUuid::fromString(QStringLiteral("6F1C8C0E-2B7A-4C55-9B2E-0C5D8F9A1B23"));
    t.channel = 145'500'000;
    t.presetID = QStringLiteral("ham2m");
    t.mode = DemodMode::nfm;
    t.tag = QStringLiteral("A");
    t.offsetHz = 120;
    t.levelDB = 14;
    t.bandwidth = 11000;
    t.samples = 1;
    // One slot per hour of the week, 7 x 24 = 168, and slot 10 is Monday 10:00 UTC, matching
    // firstHeard. The slots must exist before one of them is set.
    t.onAir.assign(168, 0.0);
    t.onAir[10] = 4;
    t.transmissions = 1;
    t.firstHeard = at("2026-03-02T10:00:00Z");
    t.lastHeard = t.firstHeard;
    t.days = {QStringLiteral("2026-03-02")};
    return t;
}

}  // namespace

// One sample is too few to judge a kind or to be established, and a span of zero seconds still
// counts as week 1.
TEST(Transmitter, FreshRecord) {
    const Transmitter t = fresh();
    EXPECT_EQ(t.kind(), Transmitter::Kind::unknown);
    EXPECT_FALSE(t.established());
    EXPECT_DOUBLE_EQ(t.offsetSD(), 0);
    EXPECT_DOUBLE_EQ(t.levelSD(), 0);
    EXPECT_EQ(t.weeksTracked(), 1);
    EXPECT_DOUBLE_EQ(t.totalOnAir(), 4);
    EXPECT_EQ(t.displayName(), QStringLiteral("Transmitter A"));
}

// The spread is the square root of levelVar, so each row gives the square of the spread in its
// name.
TEST(Transmitter, KindFromLevelSpread) {
    struct Row {
        const char* name;
        std::int64_t samples;
        double levelVar;
        Transmitter::Kind kind;
    };
    // Both limits are exclusive: exactly 3 or 5.5 dB stays unknown. Five samples stay unknown even
    // at a spread of 10 dB, and a NaN spread passes neither comparison.
    const Row rows[] = {
        {"spread_exactly_3",   6, 9.0,          Transmitter::Kind::unknown},
        {"spread_exactly_5_5", 6, 5.5 * 5.5,    Transmitter::Kind::unknown},
        {"spread_2_99",        6, 2.99 * 2.99,  Transmitter::Kind::fixed  },
        {"spread_5_51",        6, 5.51 * 5.51,  Transmitter::Kind::mobile },
        {"too_few_samples",    5, 100.0,        Transmitter::Kind::unknown},
        {"not_a_number",       6, std::nan(""), Transmitter::Kind::unknown},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Transmitter t = fresh();
        t.samples = row.samples;
        t.levelVar = row.levelVar;
        EXPECT_EQ(t.kind(), row.kind);
    }
}

TEST(Transmitter, StrengthWordsEstablishedAndWeeks) {
    struct Strength {
        double level;
        const char* word;
    };
    // The first three levels sit right on the lower bound of their word, which belongs to the
    // stronger side. NaN fails every such comparison and so ends at the weakest word.
    for (const Strength& s : {
             Strength{30,           "Very strong"},
             Strength{20,           "Strong"     },
             Strength{12,           "Moderate"   },
             Strength{11.9,         "Weak"       },
             Strength{std::nan(""), "Weak"       }
    }) {
        Transmitter t = fresh();
        t.levelDB = s.level;
        EXPECT_EQ(t.strengthWord(), QString::fromLatin1(s.word)) << s.level;
    }

    // Being established takes both 3 transmissions and 4 samples. 3 with 3 fails on samples, 3
    // with 4 passes, and 2 with 100 fails on transmissions.
    Transmitter t = fresh();
    t.transmissions = 3;
    t.samples = 3;
    EXPECT_FALSE(t.established());
    t.samples = 4;
    EXPECT_TRUE(t.established());
    t.transmissions = 2;
    t.samples = 100;
    EXPECT_FALSE(t.established());

    // 604800 s is exactly seven days and still one week; a single second more starts the second,
    // so part weeks round up.
    t.lastHeard = addSeconds(t.firstHeard, 604800);
    EXPECT_EQ(t.weeksTracked(), 1);
    t.lastHeard = addSeconds(t.firstHeard, 604801);
    EXPECT_EQ(t.weeksTracked(), 2);
}

TEST(Transmitter, EmptyNameShowsTheTag) {
    Transmitter t = fresh();
    // This sets the optional name to an empty string, which is not the same as having no name. The
    // display must fall back to the tag in both cases.
    t.name = QString();
    EXPECT_EQ(t.displayName(), QStringLiteral("Transmitter A"));
    t.name = QStringLiteral("Harbour master");
    EXPECT_EQ(t.displayName(), QStringLiteral("Harbour master"));
}

TEST(Transmitter, KeyedFormRoundTrip) {
    Transmitter t = fresh();
    t.firstHeard = addSeconds(t.firstHeard, 0.4);  // the file keeps whole seconds
    const nlohmann::json j = toJson(t);
    EXPECT_FALSE(j.contains("name"));
    // QUuid prints lower-case digits, so the stored form has to upper-case them to match.
    EXPECT_EQ(j.at("id"), "6F1C8C0E-2B7A-4C55-9B2E-0C5D8F9A1B23");
    EXPECT_EQ(j.at("mode"), "NFM");
    EXPECT_EQ(j.at("firstHeard"), "2026-03-02T10:00:00Z");

    Transmitter back = transmitterFromJson(j);
    // Compared with a new record rather than t, because the 0.4 s added to t.firstHeard is lost in
    // the stored form.
    Transmitter expected = fresh();
    EXPECT_EQ(back, expected);

    // The spaces around a name must survive storage untrimmed.
    t.name = QStringLiteral(" Tug ");
    EXPECT_EQ(transmitterFromJson(toJson(t)).name, t.name);
}

TEST(Transmitter, KeyedFormRejectsMissingOrMistypedKeys) {
    const nlohmann::json good = toJson(fresh());
    struct Row {
        const char* name;
        const char* key;
        nlohmann::json value;  // null: remove the key
    };
    const Row rows[] = {
        {"missing_samples",   "samples",   nullptr     },
        {"samples_not_int",   "samples",   1.5         },
        {"unknown_mode",      "mode",      "FM"        },
        {"channel_as_string", "channel",   "145.5"     },
        {"bad_date",          "lastHeard", "yesterday" },
        {"bad_uuid",          "id",        "not-a-uuid"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from an intact copy, so the one damaged key alone must cause the error.
        nlohmann::json j = good;
        if (row.value.is_null()) {
            j.erase(row.key);
        } else {
            j[row.key] = row.value;
        }
        EXPECT_THROW(transmitterFromJson(j), activity_json::DecodeError);
    }
    // The name is optional, so a null there reads as no name instead of raising an error. It needs
    // its own check because null in the table means removal.
    nlohmann::json nullName = good;
    nullName["name"] = nullptr;
    EXPECT_FALSE(transmitterFromJson(nullName).name.has_value());
}

// A damaged file can hold any number that parses. Out-of-range values are clamped, not refused,
// so the rest of the file still loads and the next sighting cannot make the record unwritable.
TEST(Transmitter, KeyedFormClampsNumbersOutOfRange) {
    const nlohmann::json good = toJson(fresh());
    struct Row {
        const char* name;
        const char* key;
        nlohmann::json stored;
        double loaded;
    };
    // Limits apply on both sides: -1e300 Hz becomes -1e8, keeping its sign. The variance limit of
    // 1e16 is the square of that offset limit.
    const Row rows[] = {
        {"negative_samples",       "samples",       -1,        0      },
        {"samples_beyond_bound",   "samples",       INT64_MAX, 1e12   },
        {"negative_transmissions", "transmissions", -7,        0      },
        {"negative_offset_var",    "offsetVar",     -4.0,      0      },
        {"negative_level_var",     "levelVar",      -0.5,      0      },
        {"huge_offset_var",        "offsetVar",     1e300,     1e16   },
        {"huge_offset",            "offsetHz",      -1e300,    -1e8   },
        {"huge_level",             "levelDB",       1e300,     1000   },
        {"negative_bandwidth",     "bandwidth",     -5.0,      0      },
        {"negative_longest",       "longest",       -3.0,      0      },
 // A call is never longer than the radio's 4 s on the air; a file that measured calls from
  // first to last sighting, pauses and all, can say so.
        {"longest_beyond_on_air",  "longest",       71.0,      4      },
        {"longest_within_on_air",  "longest",       3.5,       3.5    },
        {"in_range_kept",          "offsetHz",      -2500.5,   -2500.5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        nlohmann::json j = good;
        j[row.key] = row.stored;
        const Transmitter t = transmitterFromJson(j);
        // Writing the record out again lets one loop check any field by its key, and shows that a
        // clamped record can still be stored.
        const nlohmann::json back = toJson(t);
        EXPECT_DOUBLE_EQ(back.at(row.key).get<double>(), row.loaded);
    }
}

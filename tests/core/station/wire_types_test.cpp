// SPDX-License-Identifier: MIT
// The station's answers as the client reads them: strict keys and types, absent optionals,
// identities in the float text form, and the mode names a station uses.
#include <gtest/gtest.h>

#include "core/station/float_text.h"
#include "core/station/paired_station.h"
#include "core/station/station_alert.h"
#include "core/station/station_clips.h"
#include "core/station/station_hello.h"
#include "core/station/station_history.h"
#include "core/station/station_live.h"
#include "core/station/station_mode.h"

namespace {

using json_coding::Json;
using json_coding::JsonDecodeError;

// Feeds small JSON documents to the decoders of the station's answers and compares the typed
// results, or expects JsonDecodeError where a document breaks the rules. The text helpers those
// types lean on (float text, mode names, base addresses) are checked from tables of input and
// expected output. Table rows run in one loop under SCOPED_TRACE, so a failure names its row and
// the remaining rows still run. The live document below leaves out gain, place and remote, so as
// it stands it also covers absent optionals.
const char* const kLive = R"({"activity":"scanning","detail":"Sweeping","receiver":true,
    "onAir":[{"freq":145500000,"band":"ham2m","bandName":"2 m","mode":"NFM","snr":18.5,
              "bw":12500,"since":1,"last":2,"live":true,"digital":false,"count":3}],
    "panoramas":[{"key":"ham2m","band":"ham2m","name":"2 m","lo":1,"hi":2,"floor":-110,
                  "levels":[-110,-90]}]})";

// Parses the text anew on each call, so a change made for one row can't leak into the next.
Json live(const std::function<void(Json&)>& change) {
    Json j = Json::parse(kLive);
    change(j);
    return j;
}

TEST(StationLive, DecodesStrictly) {
    struct Row {
        const char* name;
        std::function<void(Json&)> change;
        bool decodes;
    };
    // Null counts as absent for the optional remote, but not for the required onAir, which may be
    // empty yet must be a list. The gain rows go by value, not spelling: 12.0 is whole and passes,
    // 12.5 is not, and 1e19 is whole but past the signed 64-bit maximum of about 9.22e18. The "one
    // bad level" row shows that a single wrong element deep inside rejects the whole answer.
    const Row rows[] = {
        {"as sent",                [](Json&) {},                                          true },
        {"remote missing",         [](Json& j) { j.erase("remote"); },                    true },
        {"remote null",            [](Json& j) { j["remote"] = nullptr; },                true },
        {"remote without list",    [](Json& j) { j["remote"] = Json::object(); },         false},
        {"onAir missing",          [](Json& j) { j.erase("onAir"); },                     false},
        {"onAir null",             [](Json& j) { j["onAir"] = nullptr; },                 false},
        {"onAir empty",            [](Json& j) { j["onAir"] = Json::array(); },           true },
        {"gain fractional",        [](Json& j) { j["gain"] = 12.5; },                     false},
        {"gain whole",             [](Json& j) { j["gain"] = 12; },                       true },
        {"gain written 12.0",      [](Json& j) { j["gain"] = 12.0; },                     true },
        {"gain beyond 64 bits",    [](Json& j) { j["gain"] = 1e19; },                     false},
        {"live as a number",       [](Json& j) { j["onAir"][0]["live"] = 1; },            false},
        {"optional of wrong type", [](Json& j) { j["place"] = 5; },                       false},
        {"one bad level",          [](Json& j) { j["panoramas"][0]["levels"][1] = "x"; }, false},
        {"unknown keys",
         [](Json& j) {
             // The braces make a JSON array of two numbers here.
             j["extra"] = {1, 2};
         },                                                                               true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Json j = live(row.change);
        if (row.decodes) {
            EXPECT_NO_THROW(StationLive::fromJson(j));
        } else {
            // Names the exact type: an exception of another type coming out of the decoder fails
            // the row too.
            EXPECT_THROW(StationLive::fromJson(j), JsonDecodeError);
        }
    }
    // The rows above show only whether decoding succeeds; this one looks at the values that come
    // out.
    const StationLive decoded = StationLive::fromJson(live([](Json& j) {
        j["gain"] = 12;
        // A pair that starts with a string becomes an object member, so this builds
        // {"listeners":["Shack"]}.
        j["remote"] = {
            {"listeners", {"Shack"}}
        };
    }));
    EXPECT_EQ(decoded.gain, 12);
    ASSERT_TRUE(decoded.remote);
    EXPECT_EQ(decoded.remote->listeners, QStringList{QStringLiteral("Shack")});
    EXPECT_FALSE(decoded.place.has_value());
    ASSERT_EQ(decoded.onAir.size(), 1u);
    EXPECT_EQ(decoded.onAir[0].freq, 145'500'000.0);
}

TEST(StationHello, PairedIsRequiredTheRestOptional) {
    const Json full = {
        {"app",     "Station"},
        {"version", "1"      },
        {"api",     1        },
        {"id",      "s1"     },
        {"name",    "Roof"   },
        {"paired",  false    }
    };
    const StationHello hello = StationHello::fromJson(full);
    EXPECT_EQ(hello.id, QStringLiteral("s1"));
    EXPECT_FALSE(hello.receiver.has_value());
    // Works on a copy, so that the missing key is the one difference from the document that
    // decoded.
    Json withoutPaired = full;
    withoutPaired.erase("paired");
    EXPECT_THROW(StationHello::fromJson(withoutPaired), JsonDecodeError);
    // A top level that is not an object gives the same error as a missing key, so callers have one
    // type to catch.
    EXPECT_THROW(StationHello::fromJson(Json::array()), JsonDecodeError);
}

TEST(StationHistory, ProfileKeepsAbsentHours) {
    const Json history = Json::parse(R"({"totals":{"channels":1,"transmissions":2,
        "transmitters":3,"stations":4,"aircraft":5,"scannedSeconds":6.5},
        "feed":[{"freq":1000,"bandName":"b","mode":"AM","start":2.5,"end":3,"count":1}],
        "channels":[{"freq":1000,"bandName":"b","mode":"AM","count":1,"week":2,"last":3,
                     "starred":true,"profile":[1.5,null,2]}]})");
    const StationHistory decoded = StationHistory::fromJson(history);
    ASSERT_EQ(decoded.channels.size(), 1u);
    const auto& profile = decoded.channels[0].profile;
    // The null keeps its place: three entries, not two, so the positions after it don't shift.
    ASSERT_EQ(profile.size(), 3u);
    EXPECT_EQ(profile[0], 1.5);
    EXPECT_FALSE(profile[1].has_value());
    EXPECT_EQ(profile[2], 2.0);
    EXPECT_FALSE(decoded.channels[0].digital.has_value());
    // The identity joins frequency and start in float text, so the whole number 1000 appears as
    // "1000.0" and the start as "2.5".
    EXPECT_EQ(decoded.feed[0].id(), QStringLiteral("1000.0-2.5"));
}

TEST(StationRecords, ExtraKeysAreIgnoredAndIdentitiesUseFloatText) {
    const StationClips clips = StationClips::fromJson(Json::parse(R"({"clips":[{"file":"a b.wav",
        "start":1,"duration":2,"freq":3,"bandName":"x","mode":"NFM","state":0,"text":"",
        "extra":true}]})"));
    ASSERT_EQ(clips.clips.size(), 1u);
    // The clip's identity is its file name as sent, with the space left unescaped.
    EXPECT_EQ(clips.clips[0].id(), QStringLiteral("a b.wav"));

    const StationAlert a = StationAlert::fromJson({
        {"t",     5         },
        {"title", "Aircraft"},
        {"body",  "x"       }
    });
    // The same time written 5.0 instead of 5, with another body and an unknown key.
    const StationAlert b = StationAlert::fromJson({
        {"t",     5.0       },
        {"title", "Aircraft"},
        {"body",  "y"       },
        {"extra", 1         }
    });
    EXPECT_EQ(a.id(), QStringLiteral("5.0-Aircraft"));
    // Identity comes from time and title alone, while equality also compares the body: the two
    // alerts share an id and still differ.
    EXPECT_EQ(a.id(), b.id());
    EXPECT_FALSE(a == b);
    // One alert without a body is enough to reject the list that holds it.
    EXPECT_THROW(StationAlerts::fromJson({
                     {"alerts", {{{"t", 1}, {"title", "x"}}}}
    }),
                 JsonDecodeError);
}

TEST(FloatText, ShortestWithOneFractionalDigitOrExponent) {
    struct Row {
        double value;
        const char* text;
    };
    // Plain digits run from 0.0001 up to just below 1e16, with ".0" added to whole values; outside
    // that range an exponent of at least two digits is used. 9999999999999998 is the last double
    // before 1e16, so those two rows pin the upper switch, as 0.0001 and 0.00001 do the lower.
    // Negative zero keeps its sign. Since identities are built from this text, a change of format
    // changes them too.
    const Row rows[] = {
        {5.0,                     "5.0"               },
        {2.25,                    "2.25"              },
        {1'710'000'000.0,         "1710000000.0"      },
        {145'500'000.0,           "145500000.0"       },
        {0.1,                     "0.1"               },
        {0.0001,                  "0.0001"            },
        {0.00001,                 "1e-05"             },
        {1.5e-7,                  "1.5e-07"           },
        {1e16,                    "1e+16"             },
        {9'999'999'999'999'998.0, "9999999999999998.0"},
        {-3.0,                    "-3.0"              },
        {0.0,                     "0.0"               },
        {-0.0,                    "-0.0"              },
        {1.0 / 3.0,               "0.3333333333333333"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(floatText(row.value), QString::fromLatin1(row.text));
    }
}

TEST(StationMode, DisplayNameOrRawValueElseNarrowFm) {
    struct Row {
        const char* text;
        DemodMode mode;
    };
    // Both the display name and the raw value match, but only exactly: "usb" in lower case and "
    // AM" with a leading space fall through to narrow FM, as do unknown and empty names.
    const Row rows[] = {
        {"Sideband (upper)", DemodMode::usb},
        {"USB",              DemodMode::usb},
        {"Wide FM",          DemodMode::wfm},
        {"WFM",              DemodMode::wfm},
        {"AM",               DemodMode::am },
        {"Sideband (lower)", DemodMode::lsb},
        {"usb",              DemodMode::nfm},
        {"Voice",            DemodMode::nfm},
        {" AM",              DemodMode::nfm},
        {"",                 DemodMode::nfm},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(demodModeFromStationName(QString::fromUtf8(row.text)), row.mode);
    }
}

TEST(PairedStation, BaseBracketsIPv6) {
    struct Row {
        const char* host;
        std::int64_t port;
        const char* text;
        const char* url;  // empty: no usable URL
    };
    // The text is put together without judging it; the URL is where bad input shows. A bare ::1
    // gains brackets, while a host that already has them gets a second pair and yields no URL.
    // Neither does a host with a space, or port 70000, which is above the limit of 65535.
    const Row rows[] = {
        {"10.0.0.7",      9000,  "http://10.0.0.7:9000",      "http://10.0.0.7:9000"     },
        {"::1",           9000,  "http://[::1]:9000",         "http://[::1]:9000"        },
        {"[::1]",         9000,  "http://[[::1]]:9000",       ""                         },
        {"station.local", 8457,  "http://station.local:8457", "http://station.local:8457"},
        {"bad host",      8457,  "http://bad host:8457",      ""                         },
        {"10.0.0.7",      70000, "http://10.0.0.7:70000",     ""                         },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.host);
        PairedStation station;
        station.host = QString::fromLatin1(row.host);
        station.port = row.port;
        EXPECT_EQ(station.baseText(), QString::fromLatin1(row.text));
        // An empty URL turns into an empty string, so the unusable rows compare equal to "".
        EXPECT_EQ(station.base().toString(), QString::fromLatin1(row.url));
    }
}

TEST(PairedStation, RecordOfStationsFile) {
    PairedStation station;
    station.id = QStringLiteral("s1");
    station.name = QStringLiteral("Roof");
    station.host = QStringLiteral("::1");
    station.port = 8457;
    station.token = QStringLiteral("secret");
    // Given in UTC, which is what the trailing Z in the record stands for.
    station.added = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
    const Json record = stationRecordToJson(station);
    // The token must not appear in the record. Comparing the dumped text also pins the key order,
    // which is alphabetical, and shows that the IPv6 host is stored without brackets.
    EXPECT_EQ(
        record.dump(),
        R"({"added":"2024-05-01T10:20:30Z","host":"::1","id":"s1","name":"Roof","port":8457})");
    std::optional<QString> legacy;
    PairedStation back = stationRecordFromJson(record, &legacy);
    EXPECT_FALSE(legacy);
    // The record carries no token, so it is put back by hand before the two stations are compared
    // whole.
    back.token = station.token;
    EXPECT_EQ(back, station);

    Json withToken = record;
    withToken["token"] = "old";
    // A token found in a record is handed out through the second argument, so the caller can move
    // it elsewhere.
    stationRecordFromJson(withToken, &legacy);
    EXPECT_EQ(legacy, QStringLiteral("old"));
    // The token is not in this list: a record without one has already been read above.
    for (const char* key : {"added", "host", "id", "name", "port"}) {
        SCOPED_TRACE(key);
        Json missing = record;
        missing.erase(key);
        EXPECT_THROW(stationRecordFromJson(missing), JsonDecodeError);
    }
    Json badDate = record;
    // A string, so the type is right, but it doesn't parse as a date; that counts as a decoding
    // error too.
    badDate["added"] = "yesterday";
    EXPECT_THROW(stationRecordFromJson(badDate), JsonDecodeError);
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "core/share/spectrum_summary.h"

#include <string>

#include "core/common/json_coding.h"

using json_coding::Json;
using json_coding::JsonDecodeError;

namespace {

// Converts a summary to JSON and back. Writing assembles the nested arrays first and moves them
// into the outer object, without checking any values. Reading walks the same tree through the
// require helpers and throws at the first missing key or wrong type, so no partial summary is
// returned. The two directions spell the keys separately, so a renamed or added field must be
// changed in both.
constexpr std::size_t kWeekHours = 168;

Json text(const QString& s) {
    return json_coding::string(s);
}

Json week(const std::vector<std::int64_t>& values) {
    // Starts as an array because a default Json is null: an empty vector must give [], not null.
    Json out = Json::array();
    for (std::int64_t v : values) {
        out.push_back(v);
    }
    return out;
}

std::int64_t requireInteger(const Json& object, const char* key) {
    const Json& value = json_coding::require(object, key);
    // nlohmann's parser stores non-negative integers as unsigned and negative ones as signed.
    // Without the range test, 9223372036854775808 would turn into a negative number in the cast.
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX)) {
            throw JsonDecodeError(std::string("key \"") + key + "\": out of range");
        }
        return static_cast<std::int64_t>(u);
    }
    // Refuses floating-point values even when they are whole, such as 3.0. An integer too large
    // for 64 bits is also refused here, because the parser stores it as a floating-point number.
    if (!value.is_number_integer()) {
        throw JsonDecodeError(std::string("key \"") + key + "\": not an integer");
    }
    return value.get<std::int64_t>();
}

std::vector<std::int64_t> requireWeek(const Json& object, const char* key) {
    const Json& value = json_coding::require(object, key);
    json_coding::expectArray(value, key);
    // The length must match exactly, so code that receives the result can index hours 0 to 167
    // without checking. toJson does not enforce this: a shorter week is written as it is but
    // cannot be read back.
    if (value.size() != kWeekHours) {
        throw JsonDecodeError(std::string("key \"") + key + "\": not 168 hours");
    }
    std::vector<std::int64_t> out;
    out.reserve(kWeekHours);
    for (const Json& v : value) {
        if (!v.is_number_integer()) {
            throw JsonDecodeError(std::string("key \"") + key + "\": not an integer");
        }
        out.push_back(v.get<std::int64_t>());
    }
    return out;
}

// T must be named by the caller, while Decode is deduced. Elements keep their order, an empty
// array gives an empty vector, and an exception from one element abandons the whole list.
template <typename T, typename Decode>
std::vector<T> requireList(const Json& object, const char* key, Decode decode) {
    const Json& value = json_coding::require(object, key);
    json_coding::expectArray(value, key);
    std::vector<T> out;
    out.reserve(value.size());
    for (const Json& element : value) {
        json_coding::expectObject(element, key);
        out.push_back(decode(element));
    }
    return out;
}

Json toJson(const SpectrumSummary::Transmitter& t) {
    // nlohmann turns a brace list into an object only when every element is a pair that starts
    // with a string. One entry without a key would make the whole value an array.
    return Json{
        {"offsetHz",      t.offsetHz     },
        {"levelDB",       t.levelDB      },
        {"kind",          text(t.kind)   },
        {"transmissions", t.transmissions},
        {"onAirSeconds",  t.onAirSeconds },
        {"daysHeard",     t.daysHeard    },
    };
}

Json toJson(const SpectrumSummary::Channel& c) {
    Json transmitters = Json::array();
    for (const auto& t : c.transmitters) {
        transmitters.push_back(toJson(t));
    }
    // The transmitters array is moved in to avoid copying it, so it must not be used after this.
    return Json{
        {"frequencyHz",   c.frequencyHz          },
        {"band",          text(c.band)           },
        {"mode",          text(c.mode)           },
        {"transmissions", c.transmissions        },
        {"onAirSeconds",  week(c.onAirSeconds)   },
        {"transmitters",  std::move(transmitters)},
    };
}

SpectrumSummary::Transmitter transmitterFromJson(const Json& j) {
    // Filled by position, so the calls must follow the field order of the struct; two swapped
    // integers would still compile. Braces evaluate from left to right, so when several keys are
    // missing the first one listed here is reported.
    return SpectrumSummary::Transmitter{
        requireInteger(j, "offsetHz"),         requireInteger(j, "levelDB"),
        json_coding::requireString(j, "kind"), requireInteger(j, "transmissions"),
        requireInteger(j, "onAirSeconds"),     requireInteger(j, "daysHeard"),
    };
}

SpectrumSummary::Channel channelFromJson(const Json& j) {
    // Also filled by position. An error inside a transmitter passes through requireList and
    // rejects the channel, and with it the summary.
    return SpectrumSummary::Channel{
        requireInteger(j, "frequencyHz"),
        json_coding::requireString(j, "band"),
        json_coding::requireString(j, "mode"),
        requireInteger(j, "transmissions"),
        requireWeek(j, "onAirSeconds"),
        requireList<SpectrumSummary::Transmitter>(j, "transmitters", transmitterFromJson),
    };
}

}  // namespace

Json toJson(const SpectrumSummary& s) {
    // The outer braces matter: they hold one key and value pair, which makes an object. The inner
    // pair alone would be a two-element array.
    Json receiver{
        {"hardware", text(s.receiver.hardware)}
    };
    // With no antenna the key is left out, not written as null.
    if (s.receiver.antenna) {
        receiver["antenna"] = text(*s.receiver.antenna);
    }
    Json bands = Json::array();
    for (const auto& b : s.bands) {
        bands.push_back(Json{
            {"id",              text(b.id)             },
            {"observedSeconds", week(b.observedSeconds)},
            {"busySeconds",     week(b.busySeconds)    },
        });
    }
    Json channels = Json::array();
    for (const auto& c : s.channels) {
        channels.push_back(toJson(c));
    }
    Json stations = Json::array();
    for (const auto& st : s.stations) {
        stations.push_back(Json{
            {"frequencyHz", st.frequencyHz},
            {"snrDB",       st.snrDB      },
        });
    }
    // The order of the entries here does not affect the output: "app" comes out first although
    // "schema" is listed first.
    return Json{
        {"schema",      text(s.schema)     },
        {"contributor", text(s.contributor)},
        {"generated",   text(s.generated)  },
        {"app",         text(s.app)        },
        {"grid",        text(s.grid)       },
        {"receiver",    std::move(receiver)},
        {"period",
         Json{
             {"from", text(s.period.from)},
             {"to", text(s.period.to)},
             {"scannedSeconds", s.period.scannedSeconds},
         }                                 },
        {"bands",       std::move(bands)   },
        {"channels",    std::move(channels)},
        {"stations",    std::move(stations)},
    };
}

SpectrumSummary summaryFromJson(const Json& j) {
    // Checked before any key is looked up, since the lookups below expect an object.
    json_coding::expectObject(j, "summary");
    SpectrumSummary s;
    // Replaces the default with whatever text the input holds. It is not compared with kSchema, so
    // a caller that depends on the schema must compare it.
    s.schema = json_coding::requireString(j, "schema");
    s.contributor = json_coding::requireString(j, "contributor");
    s.generated = json_coding::requireString(j, "generated");
    s.app = json_coding::requireString(j, "app");
    s.grid = json_coding::requireString(j, "grid");

    const Json& receiver = json_coding::require(j, "receiver");
    json_coding::expectObject(receiver, "receiver");
    s.receiver.hardware = json_coding::requireString(receiver, "hardware");
    // The one optional key. A missing antenna becomes an empty optional, so a summary written
    // without one compares equal after being read back.
    s.receiver.antenna = json_coding::optionalString(receiver, "antenna");

    const Json& period = json_coding::require(j, "period");
    json_coding::expectObject(period, "period");
    // Both dates are kept as text and not parsed, so their format and order are not checked.
    s.period.from = json_coding::requireString(period, "from");
    s.period.to = json_coding::requireString(period, "to");
    s.period.scannedSeconds = requireInteger(period, "scannedSeconds");

    // Both week arrays have the same type and are filled by position: observed seconds must come
    // before busy seconds, as in Band.
    s.bands = requireList<SpectrumSummary::Band>(j, "bands", [](const Json& b) {
        return SpectrumSummary::Band{json_coding::requireString(b, "id"),
                                     requireWeek(b, "observedSeconds"),
                                     requireWeek(b, "busySeconds")};
    });
    s.channels = requireList<SpectrumSummary::Channel>(j, "channels", channelFromJson);
    // An empty list is accepted here, as it is for bands and channels, but the key itself must be
    // present.
    s.stations = requireList<SpectrumSummary::Station>(j, "stations", [](const Json& st) {
        return SpectrumSummary::Station{requireInteger(st, "frequencyHz"),
                                        requireInteger(st, "snrDB")};
    });
    return s;
}

// SPDX-License-Identifier: MIT
#include "core/scanner/activity_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common/damaged_json.h"
#include "core/common/json_coding.h"
#include "core/scanner/json_read.h"
#include "core/scanner/transmitter.h"

namespace {

// Whether a record decodes, for the kinds below.
template <auto Decode>
bool decodes(const nlohmann::json& record) {
    // Runs the decoder only to see whether it throws and drops its result. A DecodeError or an
    // exception of the JSON library means no; other exceptions pass through.
    try {
        Decode(record);
        return true;
    } catch (const activity_json::DecodeError&) {
    } catch (const nlohmann::json::exception&) {
    }
    return false;
}

// Gives the book's reader the plain function form that decodes<> takes as its template argument.
TransmitterBook bookFromJson(const nlohmann::json& j) {
    return TransmitterBook::fromJson(j);
}

// The file's records, for reading it record by record; keys as the file has them (sorted).
const json_coding::RecordKind kTransmission{
    {"end",    "onAir", "start"},
    1,
    {       },
    &decodes<&transmissionFromJson>,
};
// Nested kinds are linked by address, and the same address is the key under which
// decodeActivityInPart looks up the counts. Each kind therefore has to stay one object, not a
// copy.
const json_coding::RecordKind kChannel{
    {"alert",       "count", "firstHeard", "frequency", "lastHeard", "mode", "onAir", "presetID",
     "transmissions"},
    3,
    {{"transmissions", &kTransmission}},
    &decodes<&channelFromJson>,
};
// A broadcast band's stretches with its stations on the air: shaped like transmissions, counted
// apart from them.
const json_coding::RecordKind kStretch{
    {"end",    "onAir", "start"},
    1,
    {       },
    &decodes<&transmissionFromJson>,
};
const json_coding::RecordKind kBand{
    {"busy",      "observed", "presetID", "stationsOnAir"},
    3,
    {{"stationsOnAir", &kStretch}},
    &decodes<&bandFromJson>,
};
const json_coding::RecordKind kStation{
    {"frequency", "lastHeard", "name", "snrDB"},
    1,
    {      },
    &decodes<&stationFromJson>,
};
const json_coding::RecordKind kTransmitter{
    {"bandwidth", "channel", "days", "firstHeard", "id", "lastHeard", "levelDB", "levelVar",
     "longest", "mode", "name", "offsetHz", "offsetVar", "onAir", "presetID", "samples", "tag",
     "transmissions"},
    2,
    {      },
    &decodes<&transmitterFromJson>,
};
// The book is an object around the single list "all", so it needs a kind of its own between the
// file and the transmitters.
const json_coding::RecordKind kTransmitterBook{
    {"all"},
    4,
    {{"all", &kTransmitter}},
    &decodes<&bookFromJson>,
};
// The root of the description, used both by the check for misnamed lists and by the
// record-by-record reader. A list left out here is unknown to both of them.
const json_coding::RecordKind kActivity{
    {"bands",         "channels", "lastScan", "stations", "transmitters", "version"},
    1, // read member by member, never whole
    {{"bands", &kBand},
     {"channels", &kChannel},
     {"stations", &kStation},
     {"transmitters", &kTransmitterBook, false}},
    [](const nlohmann::json&) { return true;              },
};

// Each record of a list that the reader kept, handed on.
template <typename Decode, typename Keep>
void keepEach(const nlohmann::json& record, const char* list, Decode decode, Keep keep) {
    // A list that is absent or is not an array adds nothing and is not an error.
    const auto it = record.find(list);
    if (it == record.end() || !it->is_array()) {
        return;
    }
    // No exception is caught here: the elements come from the reader's result, which holds the
    // records that passed their kind's decodes<> check, so decoding them again is expected to
    // succeed.
    for (const nlohmann::json& element : *it) {
        keep(decode(element));
    }
}

}  // namespace

// All or nothing: the first record that fails throws, and everything decoded up to then is dropped
// with the local result. ActivityLog::load then turns to decodeActivityInPart for the same bytes.
std::optional<ActivityStored> decodeActivity(const QByteArray& bytes) {
    const std::optional<nlohmann::json> parsed = json_coding::parse(bytes);
    if (!parsed || !parsed->is_object()) {
        return std::nullopt;
    }
    const nlohmann::json& root = *parsed;
    try {
        using namespace activity_json;
        ActivityStored s;
        integer(required(root, "version"));  // its value is not examined
        for (const auto& c : array(required(root, "channels"))) {
            ChannelActivity ch = channelFromJson(c);
            // emplace leaves an existing entry alone, which is what makes the first of two
            // channels with the same frequency win; operator[] with assignment would keep the
            // last.
            s.channels.emplace(ch.frequency, std::move(ch));
        }
        for (const auto& b : array(required(root, "bands"))) {
            BandActivity band = bandFromJson(b);
            // The map's pair builds its key before its value, so presetID is copied out before the
            // band is moved from.
            s.bands.emplace(band.presetID, std::move(band));
        }
        // Unlike the channels and bands above, this list may be absent, and the map then stays
        // empty.
        if (const auto* st = optional(root, "stations")) {
            for (const auto& e : array(*st)) {
                ActivityStation station = stationFromJson(e);
                s.stations.emplace(station.frequency, std::move(station));
            }
        }
        if (const auto* last = optional(root, "lastScan")) {
            s.lastScan = date(*last);
        }
        if (const auto* tx = optional(root, "transmitters")) {
            s.transmitters = TransmitterBook::fromJson(*tx);
        }
        if (json_coding::holdsMisnamedRecords(root, kActivity)) {
            return std::nullopt;  // read in part: that list is found again by what it holds
        }
        return s;
    } catch (const activity_json::DecodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

// Takes what readRecordObject could keep and fills the same maps as decodeActivity, again with the
// first of two equal keys winning. It has no failing result: hopeless bytes give empty maps, and
// the counts tell the caller how much was lost.
ActivityInPart decodeActivityInPart(const QByteArray& bytes) {
    const json_coding::RecordObject read = json_coding::readRecordObject(bytes, kActivity);
    const nlohmann::json& root = read.record;
    ActivityInPart part;
    ActivityStored& s = part.stored;
    keepEach(root, "channels", &channelFromJson,
             [&](ChannelActivity&& c) { s.channels.emplace(c.frequency, std::move(c)); });
    keepEach(root, "bands", &bandFromJson,
             [&](BandActivity&& b) { s.bands.emplace(b.presetID, std::move(b)); });
    keepEach(root, "stations", &stationFromJson,
             [&](ActivityStation&& st) { s.stations.emplace(st.frequency, std::move(st)); });
    if (const auto last = root.find("lastScan"); last != root.end()) {
        // The date is no record kind and has had no decodes<> check, so it needs its own catch; a
        // bad one costs only itself.
        try {
            s.lastScan = activity_json::date(*last);
        } catch (const activity_json::DecodeError&) {
        }
    }
    if (const auto book = root.find("transmitters"); book != root.end()) {
        s.transmitters = TransmitterBook::fromJson(*book);
    }
    using Records = StoreProblems::Records;
    // Pairs each kind with the name it is reported under. The stations' stretches and the
    // transmitter book are not in the table, so losses among them do not show in the report.
    const std::pair<const json_coding::RecordKind*, Records> shown[] = {
        {&kChannel,      Records::channels     },
        {&kTransmission, Records::transmissions},
        {&kBand,         Records::bands        },
        {&kStation,      Records::stations     },
        {&kTransmitter,  Records::transmitters },
    };
    for (const auto& [kind, records] : shown) {
        // A kind without an entry counts as none kept and none lost.
        const auto it = read.counts.find(kind);
        const json_coding::RecordCount count =
            it != read.counts.end() ? it->second : json_coding::RecordCount{};
        // The channels always: none at all says that nothing could be read.
        if (count.kept + count.lost > 0 || records == Records::channels) {
            // The last number is the total seen, not the loss: 7 kept and 2 lost are stored as 7
            // and 9.
            part.kept.push_back({records, count.kept, count.kept + count.lost});
        }
    }
    return part;
}

// The try block spans the whole body, so a number refused by any of the toJson calls ends in the
// handler below. The caller gets either the complete file or nothing, never a shortened one.
std::optional<QByteArray> encodeActivity(const ActivityStored& s) try {
    nlohmann::json channels = nlohmann::json::array();
    // The maps iterate in key order, so the lists come out sorted by frequency or by band id.
    for (const auto& [f, c] : s.channels) {
        channels.push_back(toJson(c));
    }
    nlohmann::json bands = nlohmann::json::array();
    for (const auto& [id, b] : s.bands) {
        bands.push_back(toJson(b));
    }
    nlohmann::json stations = nlohmann::json::array();
    for (const auto& [f, st] : s.stations) {
        stations.push_back(toJson(st));
    }
    nlohmann::json root{
        {"version",      1                      },
        {"channels",     std::move(channels)    },
        {"bands",        std::move(bands)       },
        {"stations",     std::move(stations)    },
        {"transmitters", s.transmitters.toJson()},
    };
    // Before the first sweep there is no date, and the key is left out instead of being written as
    // null.
    if (s.lastScan) {
        root["lastScan"] = toIso8601(*s.lastScan);
    }
    return json_coding::dumpCompact(root);
} catch (const activity_json::EncodeError&) {
    return std::nullopt;  // a number that is not finite: nothing is written
}

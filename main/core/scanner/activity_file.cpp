// SPDX-License-Identifier: MIT
#include "core/scanner/activity_file.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/common/json_coding.h"
#include "core/scanner/json_read.h"
#include "core/scanner/transmitter.h"

std::optional<ActivityStored> decodeActivity(const QByteArray& bytes) {
    const auto root = nlohmann::json::parse(bytes.constBegin(), bytes.constEnd(), nullptr,
                                            /*allow_exceptions=*/false);
    if (root.is_discarded() || !root.is_object()) {
        return std::nullopt;
    }
    try {
        using namespace activity_json;
        ActivityStored s;
        integer(required(root, "version"));  // its value is not examined
        for (const auto& c : array(required(root, "channels"))) {
            ChannelActivity ch = channelFromJson(c);
            s.channels.emplace(ch.frequency, std::move(ch));
        }
        for (const auto& b : array(required(root, "bands"))) {
            BandActivity band = bandFromJson(b);
            s.bands.emplace(band.presetID, std::move(band));
        }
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
        return s;
    } catch (const activity_json::DecodeError&) {
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

namespace {

// The outer object's members, in the order the file has them (by name).
constexpr std::array<const char*, 6> kMembers = {"bands",    "channels",     "lastScan",
                                                 "stations", "transmitters", "version"};

// The value of each member of the outer object found in a file that does not parse: from its
// `"name":` up to the next member found (its comma left out), or to the end. A quote inside a
// text is always escaped and no record uses these names for its own keys, so a name found this
// way belongs to the outer object, wherever damage elsewhere lies.
std::map<std::string, QByteArray> memberValues(const QByteArray& bytes) {
    std::vector<std::pair<qsizetype, std::string>> found;
    for (const char* name : kMembers) {
        const std::string key = std::string("\"") + name + "\":";
        const qsizetype at = bytes.indexOf(QByteArrayView(key.data(), qsizetype(key.size())));
        if (at >= 0) {
            found.emplace_back(at, key);
        }
    }
    std::sort(found.begin(), found.end());
    std::map<std::string, QByteArray> values;
    for (size_t k = 0; k < found.size(); ++k) {
        const auto& [at, key] = found[k];
        const qsizetype start = at + qsizetype(key.size());
        qsizetype end = k + 1 < found.size() ? found[k + 1].first : bytes.size();
        const auto space = [&](qsizetype i) {
            const char c = bytes[i];
            return c == ' ' || c == '\n' || c == '\r' || c == '\t';
        };
        while (end > start && space(end - 1)) {
            --end;
        }
        if (k + 1 < found.size() && end > start && bytes[end - 1] == ',') {
            --end;
        }
        values.emplace(key.substr(1, key.size() - 3), bytes.mid(start, end - start));
    }
    return values;
}

// Each element of a list that decodes, handed on; the others are left out.
template <typename Decode, typename Keep>
void keepWhole(const QByteArray& list, Decode decode, Keep keep) {
    for (const nlohmann::json& element : json_coding::parseArrayElements(list).elements) {
        try {
            keep(decode(element));
        } catch (const activity_json::DecodeError&) {
        } catch (const nlohmann::json::exception&) {
        }
    }
}

}  // namespace

ActivityStored decodeActivityInPart(const QByteArray& bytes) {
    ActivityStored s;
    const std::map<std::string, QByteArray> values = memberValues(bytes);
    const auto value = [&](const char* name) {
        const auto it = values.find(name);
        return it == values.end() ? QByteArray() : it->second;
    };
    keepWhole(value("channels"), &channelFromJson,
              [&](ChannelActivity&& c) { s.channels.emplace(c.frequency, std::move(c)); });
    keepWhole(value("bands"), &bandFromJson,
              [&](BandActivity&& b) { s.bands.emplace(b.presetID, std::move(b)); });
    keepWhole(value("stations"), &stationFromJson,
              [&](ActivityStation&& st) { s.stations.emplace(st.frequency, std::move(st)); });
    if (const std::optional<nlohmann::json> last = json_coding::parse(value("lastScan"))) {
        try {
            s.lastScan = activity_json::date(*last);
        } catch (const activity_json::DecodeError&) {
        }
    }
    // {"all": [...]}: its list is read from where it starts.
    const QByteArray transmitters = value("transmitters");
    const qsizetype all = transmitters.indexOf("\"all\":");
    if (all >= 0) {
        nlohmann::json whole = nlohmann::json::array();
        keepWhole(
            transmitters.mid(all + 6),
            [](const nlohmann::json& j) {
                transmitterFromJson(j);
                return j;
            },
            [&](nlohmann::json&& j) { whole.push_back(std::move(j)); });
        s.transmitters = TransmitterBook::fromJson(nlohmann::json{
            {"all", std::move(whole)}
        });
    }
    return s;
}

std::optional<QByteArray> encodeActivity(const ActivityStored& s) try {
    nlohmann::json channels = nlohmann::json::array();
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
    if (s.lastScan) {
        root["lastScan"] = toIso8601(*s.lastScan);
    }
    return json_coding::dumpCompact(root);
} catch (const activity_json::EncodeError&) {
    return std::nullopt;  // a number that is not finite: nothing is written
}

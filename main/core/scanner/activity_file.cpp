// SPDX-License-Identifier: MIT
#include "core/scanner/activity_file.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "core/common/json_coding.h"
#include "core/scanner/json_read.h"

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

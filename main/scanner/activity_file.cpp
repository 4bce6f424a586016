// SPDX-License-Identifier: MIT
#include "scanner/activity_file.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "scanner/json_read.h"

namespace {

// Converts stored activity to JSON bytes and back, all or nothing in both directions.
// decodeActivity() fills a fresh ActivityStored and returns it only when the whole document
// decodes. encodeActivity() builds the complete tree first, then has allFinite() walk it
// recursively, so that one non-finite number at any depth stops the write.
bool allFinite(const nlohmann::json& j) {
    switch (j.type()) {
        case nlohmann::json::value_t::number_float:
            return std::isfinite(j.get<double>());
        case nlohmann::json::value_t::array:
        case nlohmann::json::value_t::object:
            for (const auto& e : j) {
                if (!allFinite(e)) {
                    return false;
                }
            }
            return true;
        default:
            return true;
    }
}

}  // namespace

std::optional<ActivityStored> decodeActivity(const QByteArray& bytes) {
    // With exceptions off, malformed text gives a discarded value, which the next test catches
    // together with a root that is not an object.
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
        // Stations, last scan and transmitters may be missing; each then stays as a new
        // ActivityStored has it, whereas channels and bands are required.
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
        // One bad record lands here and the records already decoded are lost with it, so the
        // caller gets no partly filled result.
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<QByteArray> encodeActivity(const ActivityStored& s) {
    nlohmann::json channels = nlohmann::json::array();
    // The map key is not written separately: decoding takes it again from the record's own
    // frequency, or from presetID for bands.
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
    // The key is left out when there was no scan, which decoding reads back as no date.
    if (s.lastScan) {
        root["lastScan"] = toIso8601(*s.lastScan);
    }
    // The JSON writer would turn NaN and infinities into null, which then fails to load.
    if (!allFinite(root)) {
        return std::nullopt;
    }
    const std::string text = root.dump();
    return QByteArray(text.data(), static_cast<qsizetype>(text.size()));
}

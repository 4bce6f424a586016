// SPDX-License-Identifier: MIT
#pragma once

// The anonymous summary of what the band scans heard, as contributed to the spectrum map: how
// long each band was watched and how busy it was per UTC hour of the week, the busy channels with
// their transmitter fingerprints reduced to rounded numbers, and the FM broadcast stations. A
// plain value; every number is an integer. Hour-of-week arrays have 168 entries, entry 0 being
// Monday 00:00-00:59 UTC.
//
// JSON form: every key equals the field name and every key is always present (arrays possibly
// empty), except "antenna", which is left out when there is none. nlohmann's objects keep their
// keys sorted, which gives the sorted order the map server expects at every level.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <nlohmann/json.hpp>

struct SpectrumSummary {
    static inline const QString kSchema = QStringLiteral("sondrelix.spectrum-summary/1");
    static inline const QString kHardware = QStringLiteral("MSi2500 + MSi001");

    struct Receiver {
        QString hardware = kHardware;
        std::optional<QString> antenna;  // never an empty text
        friend bool operator==(const Receiver&, const Receiver&) = default;
    };
    struct Period {
        QString from;  // "yyyy-MM-dd", UTC
        QString to;
        std::int64_t scannedSeconds = 0;
        friend bool operator==(const Period&, const Period&) = default;
    };
    struct Band {
        QString id;  // a preset id, or "*" for all bands together
        std::vector<std::int64_t> observedSeconds;
        std::vector<std::int64_t> busySeconds;
        friend bool operator==(const Band&, const Band&) = default;
    };
    struct Transmitter {
        std::int64_t offsetHz = 0;  // a multiple of 50
        std::int64_t levelDB = 0;
        QString kind;  // "fixed", "mobile" or "unknown"
        std::int64_t transmissions = 0;
        std::int64_t onAirSeconds = 0;
        std::int64_t daysHeard = 0;
        friend bool operator==(const Transmitter&, const Transmitter&) = default;
    };
    struct Channel {
        std::int64_t frequencyHz = 0;
        QString band;
        QString mode;  // "WFM", "NFM", "AM", "USB" or "LSB"
        std::int64_t transmissions = 0;
        std::vector<std::int64_t> onAirSeconds;
        std::vector<Transmitter> transmitters;
        friend bool operator==(const Channel&, const Channel&) = default;
    };
    struct Station {
        std::int64_t frequencyHz = 0;
        std::int64_t snrDB = 0;
        friend bool operator==(const Station&, const Station&) = default;
    };

    QString schema = kSchema;
    QString contributor;  // lower-case UUID
    QString generated;    // "yyyy-MM-dd", UTC day of the build
    QString app;          // "Sondrelix <version>"
    QString grid;         // canonical square, or empty
    Receiver receiver;
    Period period;
    std::vector<Band> bands;        // by id
    std::vector<Channel> channels;  // by frequency
    std::vector<Station> stations;  // by frequency

    // Whether there is anything worth sending: at least one band or one channel.
    bool hasContent() const { return !bands.empty() || !channels.empty(); }

    friend bool operator==(const SpectrumSummary&, const SpectrumSummary&) = default;
};

nlohmann::json toJson(const SpectrumSummary& summary);
// Reads the JSON form back; every key is required except "antenna". Integers must be JSON
// integers. Throws json_coding::JsonDecodeError.
SpectrumSummary summaryFromJson(const nlohmann::json& j);

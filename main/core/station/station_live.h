// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>

#include "core/common/json_coding.h"

// The answer to GET /api/live, the station's state polled every few seconds. The client itself
// reads only the first on-air entry (the default frequency and mode of a listen); the station
// screens show the rest. Frequencies and band edges in Hz, times in Unix seconds, SNR in dB.
struct StationLive {
    // One signal the station hears; identified by `freq`.
    struct OnAir {
        double freq = 0.0;
        QString band;
        QString bandName;
        QString mode;  // a mode's display name or raw value; see demodModeFromStationName
        double snr = 0.0;
        double bw = 0.0;
        double since = 0.0;
        double last = 0.0;
        bool live = false;
        bool digital = false;
        std::int64_t count = 0;

        double id() const { return freq; }
        static OnAir fromJson(const json_coding::Json& object);
        friend bool operator==(const OnAir&, const OnAir&) = default;
    };

    // One band's level strip; identified by `key`.
    struct Panorama {
        QString key;
        QString band;
        QString name;
        double lo = 0.0;
        double hi = 0.0;
        double floor = 0.0;
        std::vector<std::int64_t> levels;

        const QString& id() const { return key; }
        static Panorama fromJson(const json_coding::Json& object);
    };

    // The clients listening through the station.
    struct Remote {
        QStringList listeners;
        static Remote fromJson(const json_coding::Json& object);
    };

    std::optional<QString> app;
    std::optional<QString> version;
    QString activity;  // "scanning", "recording", "aircraft", "fm-names", "no-receiver", "remote"
    QString detail;
    bool receiver = false;
    std::optional<QString> receiverName;
    std::optional<QString> place;
    std::optional<std::int64_t> gain;
    std::optional<double> hop;
    std::optional<double> sweepSeconds;
    std::optional<double> scannedTotal;
    std::optional<double> started;
    std::vector<OnAir> onAir;
    std::vector<Panorama> panoramas;
    std::optional<Remote> remote;

    // Throws json_coding::JsonDecodeError (see wire_decoding for the rules).
    static StationLive fromJson(const json_coding::Json& object);
};

// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>

#include "core/common/json_coding.h"

// The answer to GET /api/history: the station's activity log as its screens show it.
struct StationHistory {
    struct Totals {
        std::int64_t channels = 0;
        std::int64_t transmissions = 0;
        std::int64_t transmitters = 0;
        std::int64_t stations = 0;
        std::int64_t aircraft = 0;
        double scannedSeconds = 0.0;

        static Totals fromJson(const json_coding::Json& object);
        friend bool operator==(const Totals&, const Totals&) = default;
    };

    // One heard transmission; identified by floatText(freq) + "-" + floatText(start).
    struct Call {
        double freq = 0.0;
        QString bandName;
        QString mode;
        double start = 0.0;
        double end = 0.0;
        std::int64_t count = 0;

        QString id() const;
        static Call fromJson(const json_coding::Json& object);
        friend bool operator==(const Call&, const Call&) = default;
    };

    // One logged channel; identified by `freq`. `profile` holds one value per hour of the
    // station's day, an absent hour staying absent.
    struct Channel {
        double freq = 0.0;
        QString bandName;
        QString mode;
        std::int64_t count = 0;
        std::int64_t week = 0;
        double last = 0.0;
        bool starred = false;
        std::optional<bool> digital;
        std::vector<std::optional<double>> profile;

        double id() const { return freq; }
        static Channel fromJson(const json_coding::Json& object);
        friend bool operator==(const Channel&, const Channel&) = default;
    };

    Totals totals;
    std::vector<Call> feed;
    std::vector<Channel> channels;

    static StationHistory fromJson(const json_coding::Json& object);
};

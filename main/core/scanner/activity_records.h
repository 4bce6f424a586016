// SPDX-License-Identifier: MIT
#pragma once

// What the activity log keeps, indexed by week hour (WeekHour::kCount slots): per channel the
// seconds on air and the recent transmissions, per band the seconds observed and busy, and the FM
// broadcast stations received.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <nlohmann/json_fwd.hpp>

#include "core/radio/demod_mode.h"
#include "core/scanner/scan_time.h"

struct Transmission {
    Timestamp start{};
    Timestamp end{};
    // Seconds on the air: what the sweeps that heard it count for, as the channel's onAir counts
    // them. The pauses the log joins into one transmission lie between start and end but are not
    // on the air.
    double onAir = 0;

    // Seconds; 0 when end lies before start.
    double duration() const { return std::max(0.0, secondsBetween(start, end)); }

    friend bool operator==(const Transmission&, const Transmission&) = default;
};

struct ChannelActivity {
    double frequency = 0;                     // Hz, the key in the log
    QString presetID;                         // band the channel was first heard in
    DemodMode mode;                           // latest guess
    std::vector<double> onAir;                // seconds per week hour, never decays
    std::vector<Transmission> transmissions;  // oldest first
    std::int64_t count = 0;                   // transmissions started since first heard
    Timestamp firstHeard{};
    Timestamp lastHeard{};
    bool alert = false;  // watched

    double totalOnAir() const;

    friend bool operator==(const ChannelActivity&, const ChannelActivity&) = default;
};

struct BandActivity {
    QString presetID;              // a preset id, or "*" for all bands together
    std::vector<double> observed;  // seconds per week hour
    std::vector<double> busy;
    // A broadcast band's stretches with its stations heard, oldest first, joined as a channel's
    // transmissions are; the last ActivityLog::kKeepTransmissionsS of them. Empty for other bands.
    std::vector<Transmission> stationsOnAir{};

    friend bool operator==(const BandActivity&, const BandActivity&) = default;
};

struct ActivityStation {
    double frequency = 0;
    // The scanner's peak SNR, smoothed over sweeps; absent until a sweep has measured it (a
    // station named while listening is taken in before any sweep heard it).
    std::optional<float> snrDB;
    Timestamp lastHeard{};
    std::optional<QString> name;  // RDS programme service name; absent until received

    friend bool operator==(const ActivityStation&, const ActivityStation&) = default;
};

// Keyed forms of the activity file; the readers throw activity_json::DecodeError. Week arrays of
// another length than WeekHour::kCount are padded with zeros or cut, so nothing indexes past their
// end.
nlohmann::json toJson(const Transmission& t);
nlohmann::json toJson(const ChannelActivity& c);
nlohmann::json toJson(const BandActivity& b);
nlohmann::json toJson(const ActivityStation& s);
ChannelActivity channelFromJson(const nlohmann::json& j);
// One element of a channel's "transmissions".
Transmission transmissionFromJson(const nlohmann::json& j);
BandActivity bandFromJson(const nlohmann::json& j);
ActivityStation stationFromJson(const nlohmann::json& j);

// Pads with zeros or cuts to WeekHour::kCount entries.
void normaliseWeek(std::vector<double>& week);

// SPDX-License-Identifier: MIT
#pragma once

// The learned fingerprint of one radio on a shared channel: where in the channel it sits (offset
// from the channel frequency, Hz), how strong it arrives (channel SNR, dB), how steady both are,
// and when it is on the air. Created and changed only by the TransmitterBook.

#include <cstdint>
#include <optional>
#include <vector>

#include <QString>
#include <QStringList>
#include <QUuid>
#include <nlohmann/json_fwd.hpp>

#include "core/radio/demod_mode.h"
#include "core/scanner/scan_time.h"

struct Transmitter {
    enum class Kind { fixed, mobile, unknown };

    QUuid id;
    double channel = 0;  // Hz; never changes
    QString presetID;
    DemodMode mode;
    QString tag;  // "A".."Z", "AA".."AZ" or "?"; distinct on one channel
    std::optional<QString> name;
    double offsetHz = 0;        // running mean
    double offsetVar = 0;       // Hz^2
    double levelDB = 0;         // running mean of the channel SNR
    double levelVar = 0;        // dB^2
    double bandwidth = 0;       // running mean, Hz
    std::int64_t samples = 0;   // calls folded into the means: each heard on a whole hop or more
    std::vector<double> onAir;  // seconds per week hour
    std::int64_t transmissions = 0;
    // Seconds on the air of the longest call: what its sightings stand for, as onAir counts them,
    // never the pauses between them.
    double longest = 0;
    Timestamp firstHeard{};
    Timestamp lastHeard{};
    QStringList days;  // "yyyy-mm-dd", oldest first, at most kMaxDays

    static constexpr int kMaxDays = 120;

    // What a record read from a file is held to. A damaged or hand-edited file can hold any
    // number that parses, and a mean near the top of the double range squares to infinity at
    // the next sighting, after which the record can no longer be written and every save of the
    // activity file is refused. Offsets and bandwidths beyond 100 MHz and levels beyond 1000 dB
    // are wider than any view the scanner sweeps. (Counts: activity_json::count.)
    static constexpr double kMaxOffsetHz = 1e8;
    static constexpr double kMaxLevelDB = 1000;
    static constexpr double kMaxBandwidthHz = 1e8;

    double offsetSD() const;
    double levelSD() const;
    double totalOnAir() const;
    QString displayName() const;
    std::int64_t weeksTracked() const;
    bool established() const { return transmissions >= 3 && samples >= 4; }
    Kind kind() const;
    QString strengthWord() const;

    friend bool operator==(const Transmitter&, const Transmitter&) = default;
};

QString kindRawValue(Transmitter::Kind kind);
std::optional<Transmitter::Kind> kindFromRawValue(const QString& raw);

// The keyed form inside the book's "all" array. fromJson throws activity_json::DecodeError for a
// missing or mistyped key; numbers outside the ranges above are clamped into them (a negative
// count or variance to 0), so one damaged value does not cost the whole file.
nlohmann::json toJson(const Transmitter& t);
Transmitter transmitterFromJson(const nlohmann::json& j);

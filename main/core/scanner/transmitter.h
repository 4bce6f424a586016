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
    double offsetHz = 0;   // running mean
    double offsetVar = 0;  // Hz^2
    double levelDB = 0;    // running mean of the channel SNR
    double levelVar = 0;   // dB^2
    double bandwidth = 0;  // running mean, Hz
    std::int64_t samples = 0;
    std::vector<double> onAir;  // seconds per week hour
    std::int64_t transmissions = 0;
    double longest = 0;  // seconds, first to last observation of the longest call
    Timestamp firstHeard{};
    Timestamp lastHeard{};
    QStringList days;  // "yyyy-mm-dd", oldest first, at most kMaxDays

    static constexpr int kMaxDays = 120;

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

// The keyed form inside the book's "all" array. fromJson throws activity_json::DecodeError.
nlohmann::json toJson(const Transmitter& t);
Transmitter transmitterFromJson(const nlohmann::json& j);

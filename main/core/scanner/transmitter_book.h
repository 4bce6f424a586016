// SPDX-License-Identifier: MIT
#pragma once

// Every transmitter fingerprint, and how they are learned: each signal heard in a sweep is folded
// into the transmitter of its channel it fits, or starts a new one; consecutive sightings of one
// transmitter join into one transmission. A value owned by the activity log; main thread only.

#include <functional>
#include <map>
#include <vector>

#include <QStringList>
#include <QTimeZone>
#include <QUuid>
#include <nlohmann/json_fwd.hpp>

#include "core/scanner/scan_records.h"
#include "core/scanner/transmitter.h"

// Source of new transmitter ids; injected so tests get predictable ones.
using IdSource = std::function<QUuid()>;

class TransmitterBook {
public:
    static constexpr int kMaxPerChannel = 8;
    static constexpr int kMaxTotal = 2000;
    static constexpr int kPruneTarget = 1800;
    static constexpr double kOffsetSpreadHz = 220;
    static constexpr double kJoinGapS = 8;

    struct Current {
        QUuid id;
        Timestamp last{};
        Timestamp started{};
        friend bool operator==(const Current&, const Current&) = default;
    };

    // "A".."Z", then "AA".."AZ".
    static const QStringList& tags();

    // Folds one heard signal into the book. dt: the seconds the sighting stands for (> 0).
    void observe(const SweepReport::Heard& heard, Timestamp at, double dt,
                 const QTimeZone& zone = QTimeZone::systemTimeZone(),
                 const IdSource& newId = &QUuid::createUuid);

    // The local calendar day of t as "yyyy-mm-dd".
    static QString dayKey(Timestamp t, const QTimeZone& zone = QTimeZone::systemTimeZone());

    // The channel's transmitters (exact frequency), by tag: "A" < "AA" < "AB" < "B".
    std::vector<Transmitter> on(double channel) const;

    // Established transmitters (at least 3 calls and 4 samples), in map order.
    std::vector<Transmitter> regulars() const;

    // No text, or only blanks and tabs, clears the name; anything else is kept as given.
    void rename(const QUuid& id, const std::optional<QString>& name);
    void forget(const QUuid& id);
    void forgetChannel(double channel);
    void clear();

    const std::map<QUuid, Transmitter>& all() const { return m_all; }
    const std::map<double, Current>& current() const { return m_current; }

    // Stored form: {"all": [...]}. fromJson throws activity_json::DecodeError; duplicate ids keep
    // the first record; transmissions in progress are never stored.
    nlohmann::json toJson() const;
    static TransmitterBook fromJson(const nlohmann::json& j);

    friend bool operator==(const TransmitterBook&, const TransmitterBook&) = default;

private:
    void prune();

    std::map<QUuid, Transmitter> m_all;
    std::map<double, Current> m_current;
};

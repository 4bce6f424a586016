// SPDX-License-Identifier: MIT
#pragma once

// Every transmitter fingerprint, and how they are learned. Consecutive sightings of a channel,
// each within the continuation window of the one before (as the activity log joins them), are
// one transmission, and a transmission is one observation of one transmitter: its carrier's
// place and level are the medians of its sightings, and it is folded into the transmitter of its
// channel it fits, or starts a new one. While it goes on, each sighting takes the transmission
// out of its transmitter again and decides afresh on all of it: the first hop of a call can
// catch the voice far to one side of the carrier, or the key going up. A value owned by the
// activity log; main thread only.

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

    // The turn in progress on a channel: the part of the channel's transmission one radio
    // speaks, as it is folded into the transmitter `id`. A transmission as the activity log joins
    // it can hold a conversation: when the channel was seen off the air since the turn's latest
    // sighting (a key-up and a key-down between two hops), the next sighting starts a new turn;
    // so does a sighting whose level lies farther from the turn's than the channel's hops
    // scatter, and the first of sightings whose carrier lies that far on one side for
    // kSpeakerTurnS without a break. A turn folded into the transmitter of the turn before it
    // continues that radio's call.
    struct Current {
        struct Sighting {
            double offsetHz = 0;
            double levelDB = 0;
            bool wholeHop = true;
            friend bool operator==(const Sighting&, const Sighting&) = default;
        };
        QUuid id;
        Timestamp last{};
        Timestamp started{};
        std::vector<Sighting> sightings;  // the latest kMaxSightings
        double bandwidthSum = 0;          // over every sighting
        std::int64_t count = 0;           // sightings
        std::map<int, double> hours;      // seconds heard per week hour
        QStringList days;                 // the days it was heard on, in order
        // The transmitter as it was before the transmission was folded in; none when the
        // transmission made it.
        std::optional<Transmitter> before;
        // Sightings whose carrier lies far from the turn's, all on one side, held until the
        // next ones say whether another radio has spoken: a voice's hops scatter with long
        // tails, and hops close together catch the same stretch of it alike.
        struct Held {
            SweepReport::Heard heard;
            Timestamp at{};
            double dt = 0;
            friend bool operator==(const Held&, const Held&) = default;
        };
        std::vector<Held> held;
        bool keyedUp = false;  // the channel was seen off the air since `last`
        QUuid callOf;          // the transmitter of the turn before, in the same transmission
        double callOnAir = 0;  // seconds that turn's call was on the air before this turn
        friend bool operator==(const Current&, const Current&) = default;
    };
    // Sightings of one transmission its medians are taken over (about a minute of sweeps).
    static constexpr size_t kMaxSightings = 64;
    // Sightings of a channel's calls that tell how widely one hop places its carrier before
    // that counts in telling radios apart.
    static constexpr std::int64_t kScatterSightings = 4;
    // A sighting that lies more than this many of the channel's scatters (and at least three
    // offset spreads, or kSpeakerLevelDb) from its turn's carrier is another radio speaking: a
    // voice's hops scatter with long tails.
    static constexpr double kSpeakerSpreads = 5;
    static constexpr double kSpeakerLevelDb = 8;
    // Seconds for which sightings in a row, with no silence between, must lie that far from the
    // turn's carrier on the same side before another radio is taken to speak. Judged on time, as
    // the sweep's pace varies tenfold with the bands and the machine: one stretch of a voice (a
    // syllable, up to about a quarter of a second) can place every hop of a 30 ms sweep far to
    // one side, as a measured scan did for 0.11 s, while a spoken reply lasts a second or more.
    static constexpr double kSpeakerTurnS = 1.0;

    // "A".."Z", then "AA".."AZ".
    static const QStringList& tags();

    // The channel was observed off the air at `at`: the turn going on there, if any, has ended.
    void unheard(double channel, Timestamp at);

    // Folds one heard signal into the book. dt: the seconds the sighting stands for (> 0).
    void observe(const SweepReport::Heard& heard, Timestamp at, double dt,
                 const QTimeZone& zone = QTimeZone::systemTimeZone(),
                 const IdSource& newId = &QUuid::createUuid);

    // The channel's transmission in progress at `at` (last heard within the continuation window
    // of a sweep of dt seconds) was none: the scanner now takes the signal for a carrier, a data
    // network or interference. It is taken out of the transmitter it was folded into, and a
    // transmitter it made is gone. True when the book changed.
    bool retract(double channel, Timestamp at, double dt);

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
    struct Observation {
        double offsetHz = 0;
        double levelDB = 0;
        double bandwidth = 0;
        double uncertaintyHz = 0;  // of offsetHz, from the channel's scatter; 0 while unknown
        std::int64_t wholeSightings = 0;  // of the call, counted up to kMaxSightings
    };
    // How widely one whole hop places a channel's carrier around the median of its call: a
    // narrow-FM voice a few hundred hertz (what the voice averages to over the hop), AM's carrier
    // line a few hertz. Learned from every call of the channel since the book was opened; never
    // stored.
    struct Scatter {
        double variance = 0;       // Hz^2
        double levelVariance = 0;  // dB^2
        std::int64_t sightings = 0;
        friend bool operator==(const Scatter&, const Scatter&) = default;
    };
    static Observation observationOf(const Current& run, const Scatter& scatter);
    static void learnScatter(Scatter& scatter, const Current& run);
    // How far the sighting lies from the turn so far: beyond the channel's scatter in level (a
    // new speaker at once), or in offset alone, above or below (another speaker once the next
    // sighting agrees).
    enum class Change { none, level, offsetUp, offsetDown };
    static Change speakerChange(const Current& run, const SweepReport::Heard& heard,
                                const Scatter& scatter);
    // How a sighting is taken: judged against the turn on the air, as going on with it, or as
    // the start of another turn.
    enum class Take { judged, goesOn, newTurn };
    void take(const SweepReport::Heard& heard, Timestamp at, double dt, const QTimeZone& zone,
              const IdSource& newId, Take how);
    // Takes the transmission out of the transmitter it was folded into; false when that
    // transmitter was made by it and is gone now (erased here, or forgotten or pruned before).
    bool withdraw(Current& run);
    // The channel's transmitter the observation fits (from 8 on a channel, the nearest), if any.
    std::optional<QUuid> bestMatch(const std::vector<Transmitter>& listed,
                                   const Observation& x) const;
    void fold(Transmitter& t, const Observation& x, const Current& run, DemodMode mode,
              Timestamp at) const;
    void prune();

    std::map<QUuid, Transmitter> m_all;
    std::map<double, Current> m_current;
    std::map<double, Scatter> m_scatter;
};

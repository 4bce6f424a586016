// SPDX-License-Identifier: MIT
#include "core/scanner/activity_records.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/scanner/json_read.h"
#include "core/scanner/week_hour.h"

namespace {

// The most one sweep counts for (ActivityLog::kMaxSweepS).
constexpr double kMaxSweepS = 30;

}  // namespace

// Adds up the week-hour slots, not the transmissions list, which holds only recent ones, so the
// result covers everything since the channel was first heard. An empty array gives 0.
double ChannelActivity::totalOnAir() const {
    double sum = 0;
    for (double s : onAir) {
        sum += s;
    }
    return sum;
}

// Entries keep their index, so the values of a short array stay at the hours they were stored for,
// and an empty array becomes all zeros.
void normaliseWeek(std::vector<double>& week) {
    week.resize(WeekHour::kCount, 0.0);
}

nlohmann::json toJson(const Transmission& t) {
    return nlohmann::json{
        {"start", toIso8601(t.start)                  },
        {"end",   toIso8601(t.end)                    },
        {"onAir", activity_json::finiteNumber(t.onAir)},
    };
}

// channelFromJson fetches every key written here with required(), so a key renamed or dropped on
// one side alone stops stored channels from loading.
nlohmann::json toJson(const ChannelActivity& c) {
    nlohmann::json tx = nlohmann::json::array();
    for (const Transmission& t : c.transmissions) {
        tx.push_back(toJson(t));
    }
    return nlohmann::json{
        {"frequency",     activity_json::finiteNumber(c.frequency)},
        {"presetID",      c.presetID.toStdString()                },
        {"mode",          c.mode.rawCString()                     },
        {"onAir",         activity_json::finiteNumbers(c.onAir)   },
        {"transmissions", std::move(tx)                           },
        {"count",         c.count                                 },
        {"firstHeard",    toIso8601(c.firstHeard)                 },
        {"lastHeard",     toIso8601(c.lastHeard)                  },
        {"alert",         c.alert                                 },
    };
}

nlohmann::json toJson(const BandActivity& b) {
    nlohmann::json j{
        {"presetID", b.presetID.toStdString()                },
        {"observed", activity_json::finiteNumbers(b.observed)},
        {"busy",     activity_json::finiteNumbers(b.busy)    },
    };
    // Only a broadcast band has them: the other bands are written as before.
    if (!b.stationsOnAir.empty()) {
        nlohmann::json stretches = nlohmann::json::array();
        for (const Transmission& t : b.stationsOnAir) {
            stretches.push_back(toJson(t));
        }
        j["stationsOnAir"] = std::move(stretches);
    }
    return j;
}

nlohmann::json toJson(const ActivityStation& s) {
    nlohmann::json j{
        {"frequency", activity_json::finiteNumber(s.frequency)},
        {"lastHeard", toIso8601(s.lastHeard)                  },
    };
    // An absent value leaves its key out altogether, and stationFromJson turns a missing key back
    // into an empty optional. A station that was named but not yet measured thus survives a save
    // and load.
    if (s.snrDB) {
        j["snrDB"] = activity_json::finiteNumber(*s.snrDB);
    }
    if (s.name) {
        j["name"] = s.name->toStdString();
    }
    return j;
}

// Returns a whole channel or throws: a DecodeError from any field, or from a single transmission,
// gives up the entire channel.
ChannelActivity channelFromJson(const nlohmann::json& j) {
    using namespace activity_json;
    ChannelActivity c;
    c.frequency = number(required(j, "frequency"));
    c.presetID = string(required(j, "presetID"));
    c.mode = mode(required(j, "mode"));
    c.onAir = numbers(required(j, "onAir"));
    normaliseWeek(c.onAir);
    // The order of the file is kept and nothing is sorted here, so oldest first holds after
    // loading because toJson writes the list in that order.
    for (const auto& t : array(required(j, "transmissions"))) {
        c.transmissions.push_back(transmissionFromJson(t));
    }
    c.count = count(required(j, "count"));
    c.firstHeard = date(required(j, "firstHeard"));
    c.lastHeard = date(required(j, "lastHeard"));
    c.alert = boolean(required(j, "alert"));
    return c;
}

Transmission transmissionFromJson(const nlohmann::json& t) {
    using namespace activity_json;
    Transmission tx{date(required(t, "start")), date(required(t, "end"))};
    // Files written before the time on air was kept hold only the span. A transmission is on the
    // air at most its span and the first sweep's time (30 s at most) before it.
    const json* onAir = optional(t, "onAir");
    // With a span of 10 s, a stored 50 becomes 40, a stored -3 becomes 0, and a missing value
    // becomes 10. duration() is 0 when end lies before start, so the upper bound is at least 30
    // and never falls below the lower one, as std::clamp requires. If the log counted more than
    // kMaxSweepS for a sweep, this would cut genuine times on loading.
    tx.onAir = onAir ? std::clamp(number(*onAir), 0.0, tx.duration() + kMaxSweepS) : tx.duration();
    return tx;
}

BandActivity bandFromJson(const nlohmann::json& j) {
    using namespace activity_json;
    BandActivity b;
    b.presetID = string(required(j, "presetID"));
    b.observed = numbers(required(j, "observed"));
    b.busy = numbers(required(j, "busy"));
    // Both arrays get the same length, so a slot's busy seconds can be set against the observed
    // seconds at the same index.
    normaliseWeek(b.observed);
    normaliseWeek(b.busy);
    // Absent from files written before stations' stretches were kept, and for every other band.
    if (const auto* stretches = optional(j, "stationsOnAir")) {
        for (const auto& t : array(*stretches)) {
            b.stationsOnAir.push_back(transmissionFromJson(t));
        }
    }
    return b;
}

ActivityStation stationFromJson(const nlohmann::json& j) {
    using namespace activity_json;
    ActivityStation s;
    s.frequency = number(required(j, "frequency"));
    if (const auto* snrDB = optional(j, "snrDB")) {
        const auto snr = static_cast<float>(number(*snrDB));
        // Checked after narrowing, because a number such as 1e39 is finite as a double but beyond
        // the range of a float.
        if (!std::isfinite(snr)) {
            throw DecodeError{};
        }
        s.snrDB = snr;
    }
    s.lastHeard = date(required(j, "lastHeard"));
    if (const auto* n = optional(j, "name")) {
        s.name = string(*n);
    }
    return s;
}

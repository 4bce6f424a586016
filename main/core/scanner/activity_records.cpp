// SPDX-License-Identifier: MIT
#include "core/scanner/activity_records.h"

#include <nlohmann/json.hpp>

#include "core/scanner/json_read.h"
#include "core/scanner/week_hour.h"

double ChannelActivity::totalOnAir() const {
    double sum = 0;
    for (double s : onAir) {
        sum += s;
    }
    return sum;
}

void normaliseWeek(std::vector<double>& week) {
    week.resize(WeekHour::kCount, 0.0);
}

nlohmann::json toJson(const Transmission& t) {
    return nlohmann::json{
        {"start", toIso8601(t.start)},
        {"end",   toIso8601(t.end)  }
    };
}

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
    return nlohmann::json{
        {"presetID", b.presetID.toStdString()                },
        {"observed", activity_json::finiteNumbers(b.observed)},
        {"busy",     activity_json::finiteNumbers(b.busy)    },
    };
}

nlohmann::json toJson(const ActivityStation& s) {
    nlohmann::json j{
        {"frequency", activity_json::finiteNumber(s.frequency)},
        {"snrDB",     activity_json::finiteNumber(s.snrDB)    },
        {"lastHeard", toIso8601(s.lastHeard)                  },
    };
    if (s.name) {
        j["name"] = s.name->toStdString();
    }
    return j;
}

ChannelActivity channelFromJson(const nlohmann::json& j) {
    using namespace activity_json;
    ChannelActivity c;
    c.frequency = number(required(j, "frequency"));
    c.presetID = string(required(j, "presetID"));
    c.mode = mode(required(j, "mode"));
    c.onAir = numbers(required(j, "onAir"));
    normaliseWeek(c.onAir);
    for (const auto& t : array(required(j, "transmissions"))) {
        c.transmissions.push_back(
            Transmission{date(required(t, "start")), date(required(t, "end"))});
    }
    c.count = count(required(j, "count"));
    c.firstHeard = date(required(j, "firstHeard"));
    c.lastHeard = date(required(j, "lastHeard"));
    c.alert = boolean(required(j, "alert"));
    return c;
}

BandActivity bandFromJson(const nlohmann::json& j) {
    using namespace activity_json;
    BandActivity b;
    b.presetID = string(required(j, "presetID"));
    b.observed = numbers(required(j, "observed"));
    b.busy = numbers(required(j, "busy"));
    normaliseWeek(b.observed);
    normaliseWeek(b.busy);
    return b;
}

ActivityStation stationFromJson(const nlohmann::json& j) {
    using namespace activity_json;
    ActivityStation s;
    s.frequency = number(required(j, "frequency"));
    const double snr = number(required(j, "snrDB"));
    s.snrDB = static_cast<float>(snr);
    if (!std::isfinite(s.snrDB)) {
        throw DecodeError{};
    }
    s.lastHeard = date(required(j, "lastHeard"));
    if (const auto* n = optional(j, "name")) {
        s.name = string(*n);
    }
    return s;
}

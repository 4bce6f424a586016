// SPDX-License-Identifier: MIT
#include "core/scanner/transmitter.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/scanner/json_read.h"
#include "core/scanner/week_hour.h"

namespace {

// Holds a loaded record to the ranges its learning arithmetic is safe in (see kMaxOffsetHz).
void clampToSafeRanges(Transmitter& t) {
    t.offsetHz = std::clamp(t.offsetHz, -Transmitter::kMaxOffsetHz, Transmitter::kMaxOffsetHz);
    // The ceiling is the square of the offset limit, 1e8 Hz squared or 1e16, so a spread taken
    // from it is at most 1e8 Hz. The floor of 0 keeps a negative variance from reaching a square
    // root.
    t.offsetVar =
        std::clamp(t.offsetVar, 0.0, Transmitter::kMaxOffsetHz * Transmitter::kMaxOffsetHz);
    t.levelDB = std::clamp(t.levelDB, -Transmitter::kMaxLevelDB, Transmitter::kMaxLevelDB);
    // Same pairing as for the offset: 1000 dB squared gives at most 1e6, a spread of 1000 dB.
    t.levelVar = std::clamp(t.levelVar, 0.0, Transmitter::kMaxLevelDB * Transmitter::kMaxLevelDB);
    t.bandwidth = std::clamp(t.bandwidth, 0.0, Transmitter::kMaxBandwidthHz);
    // One call's time on the air is at most all of the radio's. Files written when a call was
    // measured from its first to its last sighting, pauses and all, can hold more.
    t.longest = std::clamp(t.longest, 0.0, std::max(t.totalOnAir(), 0.0));
}

}  // namespace

// A variance below zero counts as no spread, since the square root of a negative number is not a
// number and every comparison with it would fail.
double Transmitter::offsetSD() const {
    return std::sqrt(std::max(offsetVar, 0.0));
}

double Transmitter::levelSD() const {
    return std::sqrt(std::max(levelVar, 0.0));
}

// Sums the seconds of the week-hour slots; an empty list gives 0. The load step uses the result as
// the ceiling for the longest call.
double Transmitter::totalOnAir() const {
    double sum = 0;
    for (double s : onAir) {
        sum += s;
    }
    return sum;
}

QString Transmitter::displayName() const {
    // A name that is set but empty is treated like none, so the label falls back to the tag.
    if (name && !name->isEmpty()) {
        return *name;
    }
    return QStringLiteral("Transmitter ") + tag;
}

// Counts started weeks between the first and last hearing: 8 days are 691200 s, or 1.14 weeks, and
// give 2, while exactly 7 days give 1.
std::int64_t Transmitter::weeksTracked() const {
    constexpr double kWeek = 604800;
    const double weeks = std::ceil(secondsBetween(firstHeard, lastHeard) / kWeek);
    // Written as a negated test so that a zero or negative span, or one that is not a number, also
    // ends here as 1 and never reaches the integer cast.
    if (!(weeks >= 2)) {
        return 1;
    }
    return static_cast<std::int64_t>(weeks);
}

Transmitter::Kind Transmitter::kind() const {
    // A new record starts with a level variance of 0, which would pass for a fixed station below;
    // six samples are asked for before the spread is believed.
    if (samples < 6) {
        return Kind::unknown;
    }
    const double sd = std::sqrt(levelVar);
    if (sd < 3) {
        return Kind::fixed;
    }
    if (sd > 5.5) {
        return Kind::mobile;
    }
    return Kind::unknown;  // 3 to 5.5 dB inclusive, or not a number
}

// Tested from the top down, each bound belonging to the stronger word: 20 dB is Strong, 19.9 dB is
// Moderate.
QString Transmitter::strengthWord() const {
    if (levelDB >= 30) {
        return QStringLiteral("Very strong");
    }
    if (levelDB >= 20) {
        return QStringLiteral("Strong");
    }
    if (levelDB >= 12) {
        return QStringLiteral("Moderate");
    }
    return QStringLiteral("Weak");
}

QString kindRawValue(Transmitter::Kind kind) {
    switch (kind) {
        case Transmitter::Kind::fixed:
            return QStringLiteral("fixed");
        case Transmitter::Kind::mobile:
            return QStringLiteral("mobile");
        case Transmitter::Kind::unknown:
            break;
    }
    return QStringLiteral("unknown");
}

// Compares against the text kindRawValue writes, so the two directions cannot drift apart. The
// match is exact and case-sensitive; other text gives no value.
std::optional<Transmitter::Kind> kindFromRawValue(const QString& raw) {
    for (auto k :
         {Transmitter::Kind::fixed, Transmitter::Kind::mobile, Transmitter::Kind::unknown}) {
        if (raw == kindRawValue(k)) {
            return k;
        }
    }
    return std::nullopt;
}

nlohmann::json toJson(const Transmitter& t) {
    using activity_json::fromQString;
    nlohmann::json days = nlohmann::json::array();
    for (const QString& d : t.days) {
        days.push_back(d.toStdString());
    }
    nlohmann::json j = {
        {"id",            t.id.toString(QUuid::WithoutBraces).toUpper().toStdString()},
        {"channel",       activity_json::finiteNumber(t.channel)                     },
        {"presetID",      fromQString(t.presetID)                                    },
        {"mode",          t.mode.rawCString()                                        },
        {"tag",           fromQString(t.tag)                                         },
        {"offsetHz",      activity_json::finiteNumber(t.offsetHz)                    },
        {"offsetVar",     activity_json::finiteNumber(t.offsetVar)                   },
        {"levelDB",       activity_json::finiteNumber(t.levelDB)                     },
        {"levelVar",      activity_json::finiteNumber(t.levelVar)                    },
        {"bandwidth",     activity_json::finiteNumber(t.bandwidth)                   },
        {"samples",       t.samples                                                  },
        {"onAir",         activity_json::finiteNumbers(t.onAir)                      },
        {"transmissions", t.transmissions                                            },
        {"longest",       activity_json::finiteNumber(t.longest)                     },
        {"firstHeard",    toIso8601(t.firstHeard)                                    },
        {"lastHeard",     toIso8601(t.lastHeard)                                     },
        {"days",          std::move(days)                                            },
    };
    // The key is left out when no name is set, and the reader takes its absence as unnamed.
    if (t.name) {
        j["name"] = t.name->toStdString();
    }
    return j;
}

Transmitter transmitterFromJson(const nlohmann::json& j) {
    using namespace activity_json;
    object(j);
    Transmitter t;
    t.id = QUuid::fromString(string(required(j, "id")));
    // Text that is no valid UUID parses to the null id. It is refused because the book keys its
    // records by id; the exception also ends the loading of the whole book.
    if (t.id.isNull()) {
        throw DecodeError{};
    }
    t.channel = number(required(j, "channel"));
    t.presetID = string(required(j, "presetID"));
    t.mode = mode(required(j, "mode"));
    t.tag = string(required(j, "tag"));
    if (const auto* n = optional(j, "name")) {
        t.name = string(*n);
    }
    t.offsetHz = number(required(j, "offsetHz"));
    t.offsetVar = number(required(j, "offsetVar"));
    t.levelDB = number(required(j, "levelDB"));
    t.levelVar = number(required(j, "levelVar"));
    t.bandwidth = number(required(j, "bandwidth"));
    t.samples = count(required(j, "samples"));
    t.onAir = numbers(required(j, "onAir"));
    // Brings the week to exactly kCount slots: a short list is padded with zeros, a longer one
    // loses its tail.
    t.onAir.resize(WeekHour::kCount, 0.0);
    t.transmissions = count(required(j, "transmissions"));
    t.longest = number(required(j, "longest"));
    t.firstHeard = date(required(j, "firstHeard"));
    t.lastHeard = date(required(j, "lastHeard"));
    for (const auto& d : array(required(j, "days"))) {
        t.days.push_back(string(d));
    }
    // Must come after onAir has been read and resized, because the longest call is capped by its
    // sum: a stored longest of 500 s over slots adding up to 300 s becomes 300 s.
    clampToSafeRanges(t);
    return t;
}

// SPDX-License-Identifier: MIT
#include "core/station/paired_station.h"

#include "core/library/iso8601.h"
#include "core/station/station_address.h"
#include "core/station/wire_decoding.h"

QString PairedStation::baseText() const {
    const QString shownHost =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return QStringLiteral("http://") + shownHost + QLatin1Char(':') + QString::number(port);
}

QUrl PairedStation::base() const {
    return StationAddress::baseUrl(host, port).value_or(QUrl());
}

json_coding::Json stationRecordToJson(const PairedStation& station) {
    using json_coding::string;
    return {
        {"added", string(isoDateText(station.added))},
        {"host",  string(station.host)              },
        {"id",    string(station.id)                },
        {"name",  string(station.name)              },
        {"port",  station.port                      },
    };
}

// Fills a local record and returns it only when every check has passed, so a throw leaves
// *legacyToken untouched.
PairedStation stationRecordFromJson(const json_coding::Json& object,
                                    std::optional<QString>* legacyToken) {
    json_coding::expectObject(object, "station");
    PairedStation station;
    station.id = json_coding::requireString(object, "id");
    station.name = json_coding::requireString(object, "name");
    station.host = json_coding::requireString(object, "host");
    // Only the type is checked here; whether the port is usable shows in base().
    station.port = wire_decoding::requireInteger(object, "port");
    const auto added = dateFromIsoText(json_coding::requireString(object, "added"));
    if (!added) {
        throw json_coding::JsonDecodeError("key \"added\": not an ISO 8601 date");
    }
    station.added = *added;
    const auto token = json_coding::optionalString(object, "token");
    // Also overwritten with nullopt when the record has no token, so an old value doesn't linger.
    if (legacyToken) {
        *legacyToken = token;
    }
    return station;
}

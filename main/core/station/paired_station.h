// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include <QDateTime>
#include <QString>
#include <QUrl>

#include "core/common/json_coding.h"

// A station this computer is paired with. `id` is the station's own identifier (from its hello
// answer) and the record's identity; `name` is the name shown here; `host` is a host name or an
// IP address, IPv6 without brackets; `token` is the bearer key the station gave at pairing.
struct PairedStation {
    QString id;
    QString name;
    QString host;
    std::int64_t port = 0;
    QString token;
    QDateTime added;

    // "http://" + host ("[" host "]" when it holds ":") + ":" + port, without a path.
    QString baseText() const;
    // The same address built with QUrl's setters; an invalid QUrl when host and port form no
    // usable address (see StationAddress::baseUrl). Requests refuse it before sending.
    QUrl base() const;

    friend bool operator==(const PairedStation& a, const PairedStation& b) {
        return a.id == b.id && a.name == b.name && a.host == b.host && a.port == b.port
               && a.token == b.token && a.added == b.added;
    }
};

// One record of stations.json: "added" (ISO 8601 UTC, whole seconds, "Z"), "host", "id",
// "name", "port". The token is never written.
json_coding::Json stationRecordToJson(const PairedStation& station);

// Reads one record; all five keys are required with their types and the date must read as
// ISO 8601. A "token" text, when present, is returned in *legacyToken (the record's own token
// stays empty). Throws json_coding::JsonDecodeError otherwise.
PairedStation stationRecordFromJson(const json_coding::Json& object,
                                    std::optional<QString>* legacyToken = nullptr);

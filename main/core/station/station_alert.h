// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QString>

#include "core/common/json_coding.h"

// One alert raised by a station. Its identity (also the key of its desktop notification) is
// floatText(t) + "-" + title, so two alerts can share an identity and still differ in body.
struct StationAlert {
    double t = 0.0;  // Unix seconds
    QString title;
    QString body;

    QString id() const;
    static StationAlert fromJson(const json_coding::Json& object);
    friend bool operator==(const StationAlert&, const StationAlert&) = default;
};

// The answer to GET /api/alerts: {"alerts": [...]}, newest first as the station lists them.
struct StationAlerts {
    std::vector<StationAlert> alerts;
    static StationAlerts fromJson(const json_coding::Json& object);
};

// SPDX-License-Identifier: MIT
#include "core/station/station_alert.h"

#include "core/station/float_text.h"
#include "core/station/wire_decoding.h"

QString StationAlert::id() const {
    return floatText(t) + QLatin1Char('-') + title;
}

StationAlert StationAlert::fromJson(const json_coding::Json& object) {
    json_coding::expectObject(object, "alert");
    StationAlert alert;
    alert.t = json_coding::requireNumber(object, "t");
    alert.title = json_coding::requireString(object, "title");
    alert.body = json_coding::requireString(object, "body");
    return alert;
}

StationAlerts StationAlerts::fromJson(const json_coding::Json& object) {
    json_coding::expectObject(object, "alerts answer");
    return StationAlerts{wire_decoding::requireRecords(object, "alerts", &StationAlert::fromJson)};
}

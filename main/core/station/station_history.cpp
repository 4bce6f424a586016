// SPDX-License-Identifier: MIT
#include "core/station/station_history.h"

#include "core/station/float_text.h"
#include "core/station/wire_decoding.h"

using namespace json_coding;
using namespace wire_decoding;

// Decodes the station's history answer from the outside in: the top level checks its own shape,
// then hands the totals and each element of the two lists to the nested types' own fromJson().
// Errors are thrown, and StationAPI::get() turns a JsonDecodeError into a Decode failure.
StationHistory::Totals StationHistory::Totals::fromJson(const Json& object) {
    expectObject(object, "totals");
    Totals totals;
    totals.channels = requireInteger(object, "channels");
    totals.transmissions = requireInteger(object, "transmissions");
    totals.transmitters = requireInteger(object, "transmitters");
    totals.stations = requireInteger(object, "stations");
    totals.aircraft = requireInteger(object, "aircraft");
    totals.scannedSeconds = requireNumber(object, "scannedSeconds");
    return totals;
}

// Built from the two values alone, so calls with equal frequency and start share an id even when
// their other fields differ.
QString StationHistory::Call::id() const {
    return floatText(freq) + QLatin1Char('-') + floatText(start);
}

StationHistory::Call StationHistory::Call::fromJson(const Json& object) {
    expectObject(object, "feed");
    Call call;
    call.freq = requireNumber(object, "freq");
    call.bandName = requireString(object, "bandName");
    call.mode = requireString(object, "mode");
    call.start = requireNumber(object, "start");
    call.end = requireNumber(object, "end");
    call.count = requireInteger(object, "count");
    return call;
}

StationHistory::Channel StationHistory::Channel::fromJson(const Json& object) {
    expectObject(object, "channels");
    Channel channel;
    channel.freq = requireNumber(object, "freq");
    channel.bandName = requireString(object, "bandName");
    channel.mode = requireString(object, "mode");
    channel.count = requireInteger(object, "count");
    channel.week = requireInteger(object, "week");
    channel.last = requireNumber(object, "last");
    channel.starred = requireBool(object, "starred");
    // The one optional key of a channel: unset means the station did not say, which differs from
    // false.
    channel.digital = optionalBool(object, "digital");
    channel.profile = requireOptionalNumberArray(object, "profile");
    return channel;
}

// The result is a local returned at the end, so an exception on the way leaves the caller with no
// half-filled history.
StationHistory StationHistory::fromJson(const Json& object) {
    expectObject(object, "history");
    StationHistory history;
    history.totals = Totals::fromJson(requireObject(object, "totals"));
    history.feed = requireRecords(object, "feed", &Call::fromJson);
    history.channels = requireRecords(object, "channels", &Channel::fromJson);
    return history;
}

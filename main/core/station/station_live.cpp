// SPDX-License-Identifier: MIT
#include "core/station/station_live.h"

#include "core/station/wire_decoding.h"

using namespace json_coding;
using namespace wire_decoding;

// Decodes the station's live status, with its lists of transmissions and panoramas, into plain
// structs. The top-level fromJson() reads the single values and passes nested objects to the
// nested types, each of which first checks that it was given an object. Like the other answers it
// offers a static fromJson(), the form StationAPI::get() calls.
StationLive::OnAir StationLive::OnAir::fromJson(const Json& object) {
    expectObject(object, "onAir");
    OnAir entry;
    entry.freq = requireNumber(object, "freq");
    entry.band = requireString(object, "band");
    entry.bandName = requireString(object, "bandName");
    entry.mode = requireString(object, "mode");
    entry.snr = requireNumber(object, "snr");
    entry.bw = requireNumber(object, "bw");
    entry.since = requireNumber(object, "since");
    entry.last = requireNumber(object, "last");
    entry.live = requireBool(object, "live");
    entry.digital = requireBool(object, "digital");
    entry.count = requireInteger(object, "count");
    return entry;
}

StationLive::Panorama StationLive::Panorama::fromJson(const Json& object) {
    expectObject(object, "panoramas");
    Panorama strip;
    strip.key = requireString(object, "key");
    strip.band = requireString(object, "band");
    strip.name = requireString(object, "name");
    strip.lo = requireNumber(object, "lo");
    strip.hi = requireNumber(object, "hi");
    strip.floor = requireNumber(object, "floor");
    // Levels are whole numbers, unlike the limits and floor above. Their count is simply the
    // length of the array; nothing here ties it to lo and hi.
    strip.levels = requireIntegerArray(object, "levels");
    return strip;
}

// "listeners" is required once a "remote" object exists, although that object itself may be
// absent.
StationLive::Remote StationLive::Remote::fromJson(const Json& object) {
    expectObject(object, "remote");
    return Remote{requireTextArray(object, "listeners")};
}

// Only the activity texts, the receiver flag and the two lists are required at this level; the
// remaining keys may be missing without failing the answer.
StationLive StationLive::fromJson(const Json& object) {
    expectObject(object, "live");
    StationLive live;
    live.app = optionalString(object, "app");
    live.version = optionalString(object, "version");
    live.activity = requireString(object, "activity");
    live.detail = requireString(object, "detail");
    live.receiver = requireBool(object, "receiver");
    live.receiverName = optionalString(object, "receiverName");
    live.place = optionalString(object, "place");
    live.gain = optionalInteger(object, "gain");
    live.hop = optionalNumber(object, "hop");
    live.sweepSeconds = optionalNumber(object, "sweepSeconds");
    live.scannedTotal = optionalNumber(object, "scannedTotal");
    live.started = optionalNumber(object, "started");
    live.onAir = requireRecords(object, "onAir", &OnAir::fromJson);
    live.panoramas = requireRecords(object, "panoramas", &Panorama::fromJson);
    // A null pointer means there is no "remote" object; live.remote then keeps its initial value.
    if (const Json* remote = optionalObject(object, "remote")) {
        live.remote = Remote::fromJson(*remote);
    }
    return live;
}

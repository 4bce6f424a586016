// SPDX-License-Identifier: MIT
#include "core/station/station_clips.h"

#include "core/station/wire_decoding.h"

using namespace json_coding;
using namespace wire_decoding;

// Turns the JSON answer of a clip search into plain structs, one Clip per element of "clips".
// Every field of a clip is required, so a record lacking one is a decoding error, not a clip with
// defaults.
StationClips::Clip StationClips::Clip::fromJson(const Json& object) {
    expectObject(object, "clips");
    Clip clip;
    clip.file = requireString(object, "file");
    clip.start = requireNumber(object, "start");
    clip.duration = requireNumber(object, "duration");
    clip.freq = requireNumber(object, "freq");
    clip.bandName = requireString(object, "bandName");
    clip.mode = requireString(object, "mode");
    clip.state = requireInteger(object, "state");
    clip.text = requireString(object, "text");
    return clip;
}

// The three values about the station may be missing, but "clips" may not.
StationClips StationClips::fromJson(const Json& object) {
    expectObject(object, "clips answer");
    StationClips answer;
    answer.transcriber = optionalString(object, "transcriber");
    answer.record = optionalInteger(object, "record");
    answer.count = optionalInteger(object, "count");
    answer.clips = requireRecords(object, "clips", &Clip::fromJson);
    return answer;
}

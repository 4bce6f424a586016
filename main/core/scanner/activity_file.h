// SPDX-License-Identifier: MIT
#pragma once

// The stored form of the activity log (activity.json): one compact JSON object with "version",
// "channels", "bands", "stations", optional "lastScan" and "transmitters". Dates are ISO 8601 in
// UTC to whole seconds. Duplicate keys in the arrays keep the first entry.

#include <map>
#include <optional>

#include <QByteArray>
#include <QString>

#include "core/scanner/activity_records.h"
#include "core/scanner/transmitter_book.h"

struct ActivityStored {
    std::map<double, ChannelActivity> channels;
    std::map<QString, BandActivity> bands;
    std::map<double, ActivityStation> stations;
    std::optional<Timestamp> lastScan;
    TransmitterBook transmitters;
};

// nullopt for anything that does not decode: malformed JSON, a required key missing or null, a
// value of the wrong type, a non-finite number, a date in another form, an unknown mode.
std::optional<ActivityStored> decodeActivity(const QByteArray& bytes);

// Every whole record of a file that does not decode whole: each list's records that decode,
// wherever a damaged record or a cut-off end lies, and the last scan's date when it is intact.
// Empty for bytes that hold none of the file's lists.
ActivityStored decodeActivityInPart(const QByteArray& bytes);

// nullopt when a number cannot be written as JSON (not finite).
std::optional<QByteArray> encodeActivity(const ActivityStored& stored);

// SPDX-License-Identifier: MIT
#pragma once

// The stored form of the activity log (activity.json): one compact JSON object with "version",
// "channels", "bands", "stations", optional "lastScan" and "transmitters". Dates are ISO 8601 in
// UTC to whole seconds. Duplicate keys in the arrays keep the first entry.

#include <map>
#include <optional>
#include <vector>

#include <QByteArray>
#include <QString>

#include "core/common/store_problems.h"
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
// value of the wrong type, a non-finite number, a date in another form, an unknown mode; and for
// a file whose optional list ("stations", "transmitters") is missing while a member of another
// name holds its records (a damaged name: decodeActivityInPart finds them).
std::optional<ActivityStored> decodeActivity(const QByteArray& bytes);

// Every whole record of a file that does not decode whole, read record by record: damage costs
// the records it spoils and no others (one damaged transmission costs that transmission, not its
// channel), a list whose name is damaged is found by the records it holds, and the last scan's
// date is kept when it is intact. `kept` says how many records of each kind the file showed and
// how many of them were kept. Empty for bytes that hold none of the file's records.
struct ActivityInPart {
    ActivityStored stored;
    std::vector<StoreProblems::Kept> kept;
};
ActivityInPart decodeActivityInPart(const QByteArray& bytes);

// nullopt when a number cannot be written as JSON (not finite).
std::optional<QByteArray> encodeActivity(const ActivityStored& stored);

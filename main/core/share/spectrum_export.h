// SPDX-License-Identifier: MIT
#pragma once

// Turns the activity log and the user's share choices into the anonymous spectrum summary, and
// renders a summary as JSON and as a CSV table. Stateless; every call reads the log and the
// choices as they are, so what the contribution screen shows, exports and sends is always what
// the current log would give. Main thread (where the log lives); json, csv and day are pure.
//
// The privacy rules live here: only channels heard at least three times, only whole-second
// totals per hour of the week moved to UTC, no trace of an excluded band (not in the bands, the
// channels, the all-bands entry, the scanned time or the period), transmitter fingerprints
// reduced to rounded numbers, and the grid square cut to the chosen precision.

#include <cstdint>
#include <map>
#include <set>
#include <vector>

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include "core/scanner/activity_records.h"
#include "core/scanner/scan_time.h"
#include "core/scanner/transmitter_book.h"
#include "core/share/spectrum_summary.h"

class ActivityLog;

// What the builder reads of the activity log; views into data the caller keeps alive.
struct SummarySource {
    const std::map<double, ChannelActivity>& channels;
    const std::map<QString, BandActivity>& bands;
    const std::map<double, ActivityStation>& stations;
    const TransmitterBook& transmitters;

    static SummarySource of(const ActivityLog& log);
};

// What the builder reads of the share settings.
struct ShareChoices {
    std::set<QString> excludedBands;
    QString contributor;
    QString sharedGrid;  // canonical and cut to the chosen precision, or empty
    QString antenna;     // sent as typed unless empty
};

namespace SpectrumExport {

inline constexpr std::int64_t kMinTransmissions = 3;
inline constexpr int kWeekHours = 168;

// The summary of the log at `now`, with the log's local week hours moved to UTC by the offset of
// `zone` at `now`, rounded to whole hours (halves away from zero).
SpectrumSummary summary(const SummarySource& log, const ShareChoices& choices, Timestamp now,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());
SpectrumSummary summary(const ActivityLog& log, const ShareChoices& choices, Timestamp now,
                        const QTimeZone& zone = QTimeZone::systemTimeZone());

// Pretty-printed JSON with the keys sorted at every level: the bytes shown, exported and sent.
QByteArray json(const SpectrumSummary& summary);

// One line per busy channel and UTC hour in which its band was watched, under the header
// "contributor,grid,band,frequency_hz,mode,utc_hour_of_week,observed_s,on_air_s"; every line
// ends with a line feed.
QString csv(const SpectrumSummary& summary);

// The UTC calendar day, "yyyy-MM-dd".
QString day(Timestamp t);

// The zone's offset from UTC at `at` in whole hours, positive east, halves away from zero
// (+5:30 is +6, -3:30 is -4).
int offsetHours(const QTimeZone& zone, Timestamp at);

// A local hour-of-week array moved to UTC: each entry is rounded (halves away from zero; NaN and
// negative values count as 0) and added to entry (i - offsetHours) mod 168, taken into 0..167.
// The input may have any length.
std::vector<std::int64_t> toUtcWeek(const std::vector<double>& local, int offsetHours);

}  // namespace SpectrumExport

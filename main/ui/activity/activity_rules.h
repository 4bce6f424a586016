// SPDX-License-Identifier: MIT
#pragma once

// What the activity screen lists, in which order, and the texts it shows: the header subtitle,
// the scope of the patterns card, the busiest-times sentence, the last-24-hours timeline's
// transmissions and caption, and the texts of a channel row. Pure functions over the log's values
// and an explicit "now".

#include <map>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>
#include <QStringList>

#include "core/scanner/activity_records.h"
#include "ui/activity/activity_chart_rules.h"
#include "ui/design/layout_rules.h"

// The patterns card and the channel list: side by side from 736 pt, else half the height each.
inline const SplitColumnsSpec kActivityColumns{340, 380, 500, Space::m, 0.5};

// The channel list's orders; the raw values are also the picker's entries.
enum class ActivitySort { busiest, latest, watched, frequency };

QString sortRawValue(ActivitySort sort);
std::optional<ActivitySort> sortFromRawValue(const QString& raw);
const std::vector<ActivitySort>& allSorts();

// "1.5 hours of scanning logged" from 0.1 hours on; below that "Under 0.1 hours of scanning
// logged" once anything is logged (some scanning, or a channel heard), else "Nothing logged yet".
QString activitySubtitle(double scannedSeconds, bool anyChannel);

// The channels worth listing: heard at least twice or watched, of the chosen band when one is,
// stably sorted. Pointers into `channels`, valid while it is unchanged.
std::vector<const ChannelActivity*> listedChannels(
    const std::map<double, ChannelActivity>& channels, const std::optional<QString>& band,
    ActivitySort sort);

// The log's channel at exactly the selected frequency, if any.
const ChannelActivity* selectedChannel(const std::map<double, ChannelActivity>& channels,
                                       std::optional<double> selected);

// Which part of the log the patterns card shows.
struct ActivityScope {
    enum class Kind { channel, band, all };
    Kind kind = Kind::all;
    QString title;
    // The band whose colour the scope takes; none for all bands (amber).
    std::optional<QString> colourBand;
};

ActivityScope activityScope(const ChannelActivity* selected, const std::optional<QString>& band);

// How many week hours have a value.
int coveredHours(const WeekProfile& profile);

// The busiest-times sentence under the patterns card's title.
QString patternsSentence(const WeekProfile& profile);

// The transmissions the timeline draws: those ending in the last 24 hours, of the selected
// channel or else of every channel of the band (all channels without one).
std::vector<Transmission> timelineTransmissions(const std::map<double, ChannelActivity>& channels,
                                                const ChannelActivity* selected,
                                                const std::optional<QString>& band, Timestamp now);

// The stretches a broadcast band's stations were heard that end in the last 24 hours, drawn in
// the timeline beside its transmissions: only for a band chosen alone, since the all-bands view
// is the voice channels'.
std::vector<Transmission> timelineStationStretches(const std::map<QString, BandActivity>& bands,
                                                   const ChannelActivity* selected,
                                                   const std::optional<QString>& band,
                                                   Timestamp now);

// "nothing heard", or "3 transmissions · 2:05 on air": how many, and their time on the air as
// the channel rows count it. Broadcast stations are on the air all the time and have no
// transmissions: a scope with none but with `stations` heard in the last 24 hours reads "7 stations
// heard".
QString last24Caption(const std::vector<Transmission>& transmissions, int stations = 0);

// The broadcast stations of the scope (the chosen band, or all bands; none for a channel) heard
// in the last 24 hours.
int stationsHeardInLastDay(const std::map<double, ActivityStation>& stations,
                           const ChannelActivity* selected, const std::optional<QString>& band,
                           Timestamp now);

// The channel list's empty state: the stations of a broadcast band are not channels, so where
// the list is empty but `stations` were heard it says where they are.
struct EmptyListText {
    QString title;
    QString text;
};
EmptyListText emptyChannelListText(int stations);

// ---- channel row ----

// On air while last heard less than 6 s ago.
bool heardWithinOnAir(Timestamp lastHeard, Timestamp now);

// 1 decimal for bands on a 100 kHz grid or wider, else 4.
QString channelFrequencyText(const ChannelActivity& channel);
// "2 transmissions · 1:02:05 on air"
QString channelTotalsText(const ChannelActivity& channel);
// "on air" or the relative time of the last call.
QString lastHeardText(Timestamp lastHeard, Timestamp now);
QString bellTooltip(bool watched);
QString alertMenuTitle(bool watched);

// A point in time as a QDateTime (UTC).
QDateTime toDateTime(Timestamp t);

// The relative time ("5 min ago") of a point in time.
QString agoText(Timestamp when, Timestamp now);

// ---- fixed texts ----
namespace ActivityText {
inline const QString kClearTitle = QStringLiteral("Forget all activity history?");
inline const QString kClearMessage =
    QStringLiteral("The heatmaps and watched channels are deleted. This can't be undone.");
inline const QString kClearButton = QStringLiteral("Forget everything");
inline const QString kForgetChannel = QStringLiteral("Forget this channel");
inline const QString kListen = QStringLiteral("Listen");
}  // namespace ActivityText

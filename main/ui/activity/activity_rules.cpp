// SPDX-License-Identifier: MIT
#include "ui/activity/activity_rules.h"

#include <algorithm>
#include <cmath>

#include <QDateTime>

#include "core/common/formatters.h"
#include "core/radio/presets.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/week_hour.h"

namespace {

// Seconds for which a channel still reads as on air after it was last heard; heardWithinOnAir
// compares strictly, so 5.9 s counts and 6.0 s doesn't.
constexpr double kOnAirS = 6;
// Counted back from the caller's "now", so the last 24 hours slide with the clock rather than
// starting at midnight.
constexpr double kDayS = 86400;

// Only appends an "s", so it suits words with a regular plural: 1 gives "1 station", 0 gives "0
// stations".
QString plural(qint64 n, const QString& word) {
    return QString::number(n) + QLatin1Char(' ') + word
           + (n == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

// Floors to whole milliseconds instead of truncating, so times before 1970 also round towards the
// past: -0.5 ms becomes -1, not 0.
QDateTime toDateTime(Timestamp t) {
    const qint64 ms = std::chrono::floor<std::chrono::milliseconds>(t).time_since_epoch().count();
    return QDateTime::fromMSecsSinceEpoch(ms, QTimeZone::utc());
}

// sortFromRawValue finds an order by comparing these strings, so they must stay distinct.
QString sortRawValue(ActivitySort sort) {
    switch (sort) {
        case ActivitySort::busiest:
            return QStringLiteral("Busiest");
        case ActivitySort::latest:
            return QStringLiteral("Latest");
        case ActivitySort::watched:
            return QStringLiteral("Watched");
        case ActivitySort::frequency:
            return QStringLiteral("Frequency");
    }
    // Reached only by a value outside the enum, which gives a null string.
    return {};
}

// Tries the orders of allSorts() in turn with an exact, case-sensitive comparison; an order
// missing from that list could not be read back.
std::optional<ActivitySort> sortFromRawValue(const QString& raw) {
    for (ActivitySort s : allSorts()) {
        if (sortRawValue(s) == raw) {
            return s;
        }
    }
    return std::nullopt;
}

// The vector is built on the first call and lives until the program ends, so callers may keep the
// reference.
const std::vector<ActivitySort>& allSorts() {
    static const std::vector<ActivitySort> sorts = {ActivitySort::busiest, ActivitySort::latest,
                                                    ActivitySort::watched, ActivitySort::frequency};
    return sorts;
}

QString activitySubtitle(double scannedSeconds, bool anyChannel) {
    // A NaN or infinite total counts as no scanning, so it can't reach the text.
    const double hours = std::isfinite(scannedSeconds) ? scannedSeconds / 3600 : 0.0;
    // The limit is 360 s: 5400 s reads "1.5 hours of scanning logged", while 300 s falls through
    // to the next test.
    if (hours >= 0.1) {
        return QString::number(hours, 'f', 1) + QStringLiteral(" hours of scanning logged");
    }
    if (hours > 0 || anyChannel) {
        return QStringLiteral("Under 0.1 hours of scanning logged");
    }
    return QStringLiteral("Nothing logged yet");
}

std::vector<const ChannelActivity*> listedChannels(
    const std::map<double, ChannelActivity>& channels, const std::optional<QString>& band,
    ActivitySort sort) {
    struct Item {
        const ChannelActivity* channel;
        double onAir;
    };
    std::vector<Item> items;
    items.reserve(channels.size());
    // Bound by reference because the address of c is kept: the pointers returned have to lead into
    // the caller's map, not to a copy.
    for (const auto& [frequency, c] : channels) {
        // One transmission isn't enough to be listed, but a watched channel stays whatever its
        // count, even at 0.
        if (c.count <= 1 && !c.alert) {
            continue;
        }
        if (band && c.presetID != *band) {
            continue;
        }
        // The time on air is worked out once per channel here, not in each comparison; the two
        // orders that don't sort by it store 0.
        items.push_back({&c, sort == ActivitySort::latest || sort == ActivitySort::frequency
                                 ? 0.0
                                 : c.totalOnAir()});
    }
    switch (sort) {
        case ActivitySort::busiest:
            // Channels that tie keep the map's order, lowest frequency first, so rows don't swap
            // places between refreshes.
            std::stable_sort(items.begin(), items.end(),
                             [](const Item& a, const Item& b) { return a.onAir > b.onAir; });
            break;
        case ActivitySort::latest:
            std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
                return a.channel->lastHeard > b.channel->lastHeard;
            });
            break;
        case ActivitySort::watched:
            std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
                // Watched channels come first; within the watched and the unwatched group the
                // longer time on air leads.
                if (a.channel->alert != b.channel->alert) {
                    return a.channel->alert;
                }
                return a.onAir > b.onAir;
            });
            break;
        case ActivitySort::frequency:
            std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) {
                return a.channel->frequency < b.channel->frequency;
            });
            break;
    }
    std::vector<const ChannelActivity*> out;
    out.reserve(items.size());
    for (const Item& i : items) {
        out.push_back(i.channel);
    }
    return out;
}

const ChannelActivity* selectedChannel(const std::map<double, ChannelActivity>& channels,
                                       std::optional<double> selected) {
    if (!selected) {
        return nullptr;
    }
    // The lookup needs the very same double as the map's key, so a selection has to be a frequency
    // taken from the log, not a rounded one.
    const auto it = channels.find(*selected);
    return it == channels.end() ? nullptr : &it->second;
}

ActivityScope activityScope(const ChannelActivity* selected, const std::optional<QString>& band) {
    // A selected channel wins over the band, and brings its own preset's colour even when no band
    // is chosen.
    if (selected) {
        return {ActivityScope::Kind::channel, formatMHz(selected->frequency, 4),
                selected->presetID};
    }
    if (band) {
        const ListenPreset* preset = Presets::byID(*band);
        return {ActivityScope::Kind::band, preset ? preset->name : QStringLiteral("All bands"),
                *band};
    }
    return {ActivityScope::Kind::all, QStringLiteral("All bands"), std::nullopt};
}

// An hour with the value 0 counts as covered, since it was scanned and found quiet; one without a
// value, or with NaN, doesn't.
int coveredHours(const WeekProfile& profile) {
    return static_cast<int>(std::count_if(profile.begin(), profile.end(), [](const auto& v) {
        return v.has_value() && std::isfinite(*v);
    }));
}

QString patternsSentence(const WeekProfile& profile) {
    const auto top = ActivityLog::busiest(profile, 3);
    if (top.empty()) {
        return QStringLiteral("Nothing has transmitted in the hours scanned so far.");
    }
    QString text = QStringLiteral("Busiest on ") + WeekHour::label(top.front().hour)
                   + QStringLiteral(" (on air ") + percent(top.front().value)
                   + QStringLiteral(" of the time)");
    // Only a full week of 168 hours can be folded into hours of the day; a profile of another size
    // keeps the first half of the sentence alone.
    if (profile.size() == static_cast<size_t>(WeekHour::kCount)) {
        const auto day = ActivityLog::byHourOfDay(profile);
        std::optional<int> peak;
        for (int h = 0; h < static_cast<int>(day.size()); ++h) {
            // The strict comparison keeps the earlier hour on a tie: with 0.3 at both 8 and 17 the
            // peak stays 8, shown as "08:00". Hours without a value are passed over.
            if (day[h] && (!peak || *day[h] > *day[*peak])) {
                peak = h;
            }
        }
        if (peak) {
            text += QStringLiteral(", and around %1:00 on a typical day")
                        .arg(*peak, 2, 10, QLatin1Char('0'));
        }
    }
    text += QLatin1Char('.');
    const int covered = coveredHours(profile);
    // The remark goes once 24 different week hours have a value: at 23 it is still added, at 24 it
    // isn't.
    if (covered < 24) {
        text += QStringLiteral(" Only ") + QString::number(covered)
                + QStringLiteral(
                    " of the week's 168 hours have been scanned, so this will sharpen with time.");
    }
    return text;
}

namespace {

// Appends those of `list` (oldest first) that end at or after the cutoff.
void appendEndingSince(const std::vector<Transmission>& list, Timestamp cutoff,
                       std::vector<Transmission>& out) {
    // Kept oldest first: skip to the first that ends inside the window.
    auto it = std::partition_point(list.begin(), list.end(),
                                   [&](const Transmission& t) { return t.end < cutoff; });
    // The binary search only finds where to begin. Each later entry is still tested by its own
    // end, so one that is out of order there isn't let in.
    for (; it != list.end(); ++it) {
        if (it->end >= cutoff) {
            // Copied whole: a transmission that began before the cutoff keeps its early start, and
            // clipping it is left to the caller.
            out.push_back(*it);
        }
    }
}

}  // namespace

// Returns copies, so the result outlives changes to the log. Over several channels they are
// grouped by ascending frequency and oldest first only within a channel, not in one order of time.
std::vector<Transmission> timelineTransmissions(const std::map<double, ChannelActivity>& channels,
                                                const ChannelActivity* selected,
                                                const std::optional<QString>& band, Timestamp now) {
    const Timestamp cutoff = addSeconds(now, -kDayS);
    std::vector<Transmission> out;
    if (selected) {
        appendEndingSince(selected->transmissions, cutoff, out);
        return out;
    }
    for (const auto& [frequency, c] : channels) {
        if (!band || c.presetID == *band) {
            appendEndingSince(c.transmissions, cutoff, out);
        }
    }
    return out;
}

std::vector<Transmission> timelineStationStretches(const std::map<QString, BandActivity>& bands,
                                                   const ChannelActivity* selected,
                                                   const std::optional<QString>& band,
                                                   Timestamp now) {
    std::vector<Transmission> out;
    if (selected || !band) {
        return out;
    }
    // A band the log has no record of leaves the list empty.
    if (const auto b = bands.find(*band); b != bands.end()) {
        appendEndingSince(b->second.stationsOnAir, addSeconds(now, -kDayS), out);
    }
    return out;
}

QString last24Caption(const std::vector<Transmission>& transmissions, int stations) {
    if (transmissions.empty()) {
        // Stations are named only when there are no transmissions at all; a single transmission
        // switches to the other form and the station count is dropped.
        return stations > 0 ? plural(stations, QStringLiteral("station")) + QStringLiteral(" heard")
                            : QStringLiteral("nothing heard");
    }
    // The time the sweeps heard each transmission, as a channel's row counts it: the pauses the
    // log joins into one transmission are not on the air, and one heard in a single sweep counts
    // that sweep (a floor of a few seconds each would put a fast scan's caption well above its
    // rows).
    double total = 0;
    for (const Transmission& t : transmissions) {
        // Negative times count as 0, and with 0.0 as the first argument so does NaN. Times of 60,
        // 40 and 25 s add up to 125 s, shown as 2:05.
        total += std::max(0.0, t.onAir);
    }
    return plural(static_cast<qint64>(transmissions.size()), QStringLiteral("transmission"))
           + QStringLiteral(" · ") + formatDuration(total) + QStringLiteral(" on air");
}

int stationsHeardInLastDay(const std::map<double, ActivityStation>& stations,
                           const ChannelActivity* selected, const std::optional<QString>& band,
                           Timestamp now) {
    if (selected) {
        return 0;
    }
    const Timestamp cutoff = addSeconds(now, -kDayS);
    int n = 0;
    for (const auto& [frequency, station] : stations) {
        // The band is worked out from the station's frequency. A station that no preset covers is
        // counted only when no band is chosen.
        const ListenPreset* preset = Presets::preset(frequency);
        if (station.lastHeard >= cutoff && (!band || (preset && preset->id == *band))) {
            ++n;
        }
    }
    return n;
}

EmptyListText emptyChannelListText(int stations) {
    if (stations > 0) {
        return {plural(stations, QStringLiteral("station")) + QStringLiteral(" heard"),
                QStringLiteral("Broadcast stations are on the air all the time, so they have no "
                               "transmissions to list here. Home lists them to listen to.")};
    }
    return {QStringLiteral("No channels yet"),
            QStringLiteral("Channels appear here once the scanner has heard them transmit twice.")};
}

// A time slightly ahead of "now" gives a negative difference and so also reads as on air.
bool heardWithinOnAir(Timestamp lastHeard, Timestamp now) {
    return secondsBetween(lastHeard, now) < kOnAirS;
}

QString channelFrequencyText(const ChannelActivity& channel) {
    const ListenPreset* preset = Presets::byID(channel.presetID);
    // A preset id that isn't known falls back to 4 decimals, the finer form, so no digits are
    // lost.
    return formatMHz(channel.frequency, preset && preset->step >= 100'000 ? 1 : 4);
}

// Both figures come from the channel's own record, not from the 24-hour window, so they can exceed
// those of the timeline's caption.
QString channelTotalsText(const ChannelActivity& channel) {
    return plural(channel.count, QStringLiteral("transmission")) + QStringLiteral(" · ")
           + formatDuration(channel.totalOnAir()) + QStringLiteral(" on air");
}

// Both times are converted to UTC, so a change of the local clock can't shift the difference.
QString agoText(Timestamp when, Timestamp now) {
    return relativeTime(toDateTime(when), toDateTime(now));
}

QString lastHeardText(Timestamp lastHeard, Timestamp now) {
    return heardWithinOnAir(lastHeard, now) ? QStringLiteral("on air") : agoText(lastHeard, now);
}

QString bellTooltip(bool watched) {
    return watched ? QStringLiteral("Watching: you'll be told when it comes on air")
                   : QStringLiteral("Alert me when this channel comes on air");
}

// Names what a click will do in both states, whereas bellTooltip describes the current state while
// the channel is watched.
QString alertMenuTitle(bool watched) {
    return watched ? QStringLiteral("Stop watching") : QStringLiteral("Alert me when it's on air");
}

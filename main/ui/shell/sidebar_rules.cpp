// SPDX-License-Identifier: MIT
#include "ui/shell/sidebar_rules.h"

#include <algorithm>

#include "core/common/formatters.h"
#include "core/radio/presets.h"

namespace {

// Builds the short texts of the sidebar from the state of the engine, the stores and the stations,
// and decides which screen rows carry the live mark. The functions keep no state between calls, so
// a caller asks again after a change and sets the result on its row. Where a text comes in two
// forms, the form reaches frequency(), which drops the unit; the words around the number stay the
// same. A text with a count usually has a fallback phrase for when there is nothing to count.
const QString kDot = QStringLiteral(" \u00B7 ");

QString count(std::size_t n) {
    return QString::number(qulonglong(n));
}

// The singular is for exactly 1, so zero takes the plural: 0 gives "0 signals", 1 gives "1
// signal".
QString counted(std::size_t n, const QString& one, const QString& many) {
    return count(n) + QLatin1Char(' ') + (n == 1 ? one : many);
}

}  // namespace

namespace SidebarText {

QString frequency(double hz, DemodMode mode, Form form) {
    const int decimals = mode == DemodMode::wfm ? 1 : 4;
    return form == Form::full ? formatMHz(hz, decimals) : formatMHzNumber(hz, decimals);
}

QString nearYou(const std::map<double, ChannelActivity>& channels, std::size_t stations) {
    // A channel heard once is left out. Channels with counts 1 and 3 plus 2 stations give 1 + 2 =
    // 3, so "3 things to listen to".
    const auto repeated =
        std::size_t(std::count_if(channels.begin(), channels.end(),
                                  [](const auto& entry) { return entry.second.count > 1; }));
    const std::size_t n = repeated + stations;
    return n == 0 ? QStringLiteral("What's on air here")
                  : counted(n, QStringLiteral("thing"), QStringLiteral("things"))
                        + QStringLiteral(" to listen to");
}

QString listen(Activity activity, double frequencyHz, DemodMode mode, bool sound, Form form) {
    // The suffix carries its own separator, so both the listening and the replaying text can
    // append it as it is.
    const QString noSound = kDot + QStringLiteral("no sound");
    if (activity == Activity::listening) {
        return frequency(frequencyHz, mode, form)
               + (sound ? kDot + QStringLiteral("playing") : noSound);
    }
    // A replay names no frequency, so the full and the compact form are the same text here.
    if (activity == Activity::replaying) {
        return QStringLiteral("Playing a recording") + (sound ? QString() : noSound);
    }
    // Any other activity, a running scan included, shows the tuned frequency with the mode's name;
    // `sound` plays no part.
    return frequency(frequencyHz, mode, form) + kDot + mode.friendlyName();
}

QString scanner(Activity activity, const std::vector<ActiveSignal>& found) {
    // What an earlier scan left in `found` is ignored unless a scan is running.
    if (activity != Activity::scanning) {
        return QStringLiteral("Find what's on air");
    }
    // The number can be lower than the size of `found`, since counts() filters the entries.
    const auto k = std::size_t(std::count_if(found.begin(), found.end(),
                                             [](const ActiveSignal& s) { return s.counts(); }));
    return counted(k, QStringLiteral("signal"), QStringLiteral("signals"))
           + QStringLiteral(" \u00B7 running");
}

QString aircraft(Activity activity, std::size_t aircraftCount) {
    if (activity != Activity::tracking) {
        return QStringLiteral("Live map from 1090 MHz");
    }
    return count(aircraftCount) + QStringLiteral(" in range \u00B7 live");
}

QString activity(const std::map<double, ChannelActivity>& channels) {
    std::size_t watched = 0;
    std::size_t tracked = 0;
    // One channel can add to both tallies, but only one is shown, and watched channels win: 2 with
    // an alert and 5 heard more than once give "Watching 2 channels".
    for (const auto& [frequency, channel] : channels) {
        watched += channel.alert ? 1 : 0;
        tracked += channel.count > 1 ? 1 : 0;
    }
    if (watched > 0) {
        return QStringLiteral("Watching ") + count(watched) + QStringLiteral(" channel")
               + (watched == 1 ? QString() : QStringLiteral("s"));
    }
    // Reached also when the map has entries but none was heard more than once.
    if (tracked == 0) {
        return QStringLiteral("Busiest times");
    }
    return counted(tracked, QStringLiteral("channel"), QStringLiteral("channels"))
           + QStringLiteral(" tracked");
}

QString transmitters(std::size_t regulars) {
    if (regulars == 0) {
        return QStringLiteral("Who's who on each channel");
    }
    return count(regulars) + QStringLiteral(" regular")
           + (regulars == 1 ? QString() : QStringLiteral("s"));
}

QString recordings(bool recordingAudio, std::size_t items) {
    return recordingAudio ? QStringLiteral("Recording now")
                          : count(items) + QStringLiteral(" saved");
}

QString spectrumMap(bool sharing, const QString& grid) {
    return sharing ? QStringLiteral("Sharing \u00B7 ") + grid
                   : QStringLiteral("Contribute anonymously");
}

QString bookmark(const Bookmark& bookmark) {
    return formatMHz(bookmark.frequency, 4) + kDot + bookmark.mode.friendlyName();
}

QString bookmarkSymbol(double frequencyHz) {
    // No preset covers the frequency when the pointer is null; the star stands in.
    const ListenPreset* preset = Presets::preset(frequencyHz);
    return preset ? preset->symbol : QStringLiteral("star.fill");
}

QString station(const std::optional<StationListening>& listening, std::optional<bool> reachable,
                const StationLive* live, Form form) {
    // Tested first, so a session from this computer shows even while polls of the station fail.
    // This is also the one branch where `form` changes the text.
    if (listening) {
        return frequency(listening->frequency, listening->mode, form) + kDot
               + (listening->sound ? QStringLiteral("listening") : QStringLiteral("no sound"));
    }
    // An empty `reachable` equals neither true nor false, so a station not polled yet skips this
    // branch and the offline one and ends at "Connecting…". So does one that answered but has no
    // live data. After a failed poll the old live data is ignored.
    if (reachable == true && live) {
        const QString& activity = live->activity;
        if (activity == QLatin1String("remote")) {
            // Both tests must come before front(): the remote part may be absent and its list of
            // listeners empty. With several listeners only the first is named.
            const bool named = live->remote && !live->remote->listeners.isEmpty();
            return QStringLiteral("In use by ")
                   + (named ? live->remote->listeners.front() : QStringLiteral("another computer"));
        }
        if (activity == QLatin1String("recording")) {
            return QStringLiteral("Recording a call");
        }
        if (activity == QLatin1String("aircraft")) {
            return QStringLiteral("Watching aircraft");
        }
        if (activity == QLatin1String("no-receiver")) {
            return QStringLiteral("No receiver");
        }
        // Every activity not matched above ends here. Entries in `onAir` that are no longer live
        // are not counted, so a list of 3 with 1 live gives "1 on air now", and with none live the
        // text is "Scanning".
        const auto m =
            std::size_t(std::count_if(live->onAir.begin(), live->onAir.end(),
                                      [](const StationLive::OnAir& a) { return a.live; }));
        return m > 0 ? count(m) + QStringLiteral(" on air now") : QStringLiteral("Scanning");
    }
    if (reachable == false) {
        return QStringLiteral("Offline");
    }
    return QStringLiteral("Connecting\u2026");
}

QString addStation(std::size_t unpaired) {
    return unpaired > 0 ? count(unpaired) + QStringLiteral(" found nearby")
                        : QStringLiteral("Listen from another radio");
}

QString removeStationItem(const QString& name) {
    return QStringLiteral("Remove \u201C") + name + QStringLiteral("\u201D\u2026");
}

// Only a missing name gives "this station". An empty string would leave a gap before the question
// mark, so the caller passes an empty name as none.
QString removeStationTitle(const std::optional<QString>& name) {
    return QStringLiteral("Remove ") + name.value_or(QStringLiteral("this station"))
           + QLatin1Char('?');
}

QString removeStationMessage() {
    return QStringLiteral(
        "This computer forgets the station and the station forgets this computer. To use it "
        "again you pair with a new code.");
}

QString bandsHelp(bool showBands) {
    return showBands ? QStringLiteral("Hide the band list")
                     : QStringLiteral("Show the bands you can tune to");
}

}  // namespace SidebarText

bool sidebarRowLive(Screen::Kind kind, Activity activity) {
    switch (kind) {
        case Screen::Kind::listen:
            return activity == Activity::listening || activity == Activity::replaying;
        case Screen::Kind::scanner:
            return activity == Activity::scanning;
        case Screen::Kind::aircraft:
            return activity == Activity::tracking;
        // Station screens fall here too; their rows get the live mark from SidebarStations, which
        // compares the listener's station.
        default:
            return false;
    }
}

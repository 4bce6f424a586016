// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>

#include "core/station/paired_station.h"
#include "core/station/station_live.h"

// The tabs of a station screen, in picker order; the raw value is also the segment title.
enum class StationTab { live, activity, recordings, alerts };

QString stationTabTitle(StationTab tab);
// Exactly "Live", "Activity", "Recordings" or "Alerts"; anything else is none.
std::optional<StationTab> stationTabFromRawValue(const QString& text);
// The first tab of a new screen from SONDRELIX_DEBUG_STATION_TAB (none when unset): the value
// when it names a tab exactly, else Live.
StationTab initialStationTab(const std::optional<QString>& variable);

// What the screen knows of a station: reachability has three states (none before the first
// poll), and whether this computer listens through it now.
struct StationSnapshot {
    std::optional<bool> reachable;
    bool listeningHere = false;
    const StationLive* live = nullptr;
};

// The header's status line.
QString stationStatusLine(const PairedStation& station, const StationSnapshot& snapshot);
// Listen stays disabled until the station has answered, unless this computer listens through it.
bool stationListenDisabled(const StationSnapshot& snapshot);

// What the tab area shows.
enum class StationBody { offline, listenPanel, overview, activity, recordings, alerts };
StationBody stationBody(StationTab tab, const StationSnapshot& snapshot, bool hasListener);

// The offline card's texts. `suggested` is a new address the client saw the station answer at.
QString offlineTitle(const PairedStation& station);
QString offlineText(const PairedStation& station);
QString suggestedAddressText(const QString& host, std::int64_t port);

// The text of an address as the address field shows it: IPv6 hosts in brackets, so that
// StationAddress::parse reads it back unchanged.
QString stationAddressText(const QString& host, std::int64_t port);

// The height of the tab area for a screen `height` tall under a header `headerHeight` tall.
double stationTabAreaHeight(double height, double headerHeight);

inline constexpr double kStationMinTabArea = 200;

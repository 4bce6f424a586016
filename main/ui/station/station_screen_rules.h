// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include <QString>

#include "core/station/paired_station.h"
#include "core/station/station_live.h"
#include "core/station/station_store.h"

// The tabs of a station screen, in picker order; the raw value is also the segment title.
enum class StationTab { live, activity, recordings, alerts };

QString stationTabTitle(StationTab tab);
// Exactly "Live", "Activity", "Recordings" or "Alerts"; anything else is none.
std::optional<StationTab> stationTabFromRawValue(const QString& text);
// The first tab of a new screen from SONDRELIX_DEBUG_STATION_TAB (none when unset): the value
// when it names a tab exactly, else Live.
StationTab initialStationTab(const std::optional<QString>& variable);

// What the screen knows of a station: reachability has three states (none before the first
// poll), whether this computer listens through it now, what this computer knows of its key, and
// the station's words when it refused that key at the last poll.
struct StationSnapshot {
    std::optional<bool> reachable;
    bool listeningHere = false;
    const StationLive* live = nullptr;
    StationStore::KeyState key = StationStore::KeyState::ready;
    std::optional<QString> refusal = std::nullopt;
};

// The header's status line, and how many of its first characters are the receiver's name: the
// station chooses that name, and it is the only part of the line a short header may cut.
struct StationStatus {
    QString line;
    qsizetype nameLength = 0;
};
StationStatus stationStatus(const PairedStation& station, const StationSnapshot& snapshot);
QString stationStatusLine(const PairedStation& station, const StationSnapshot& snapshot);
// Listen stays disabled until the station has answered, unless this computer listens through it.
bool stationListenDisabled(const StationSnapshot& snapshot);

// What the tab area shows. A refused key is said as such, never as a network problem; a station
// whose key is still being read is not asked anything yet.
enum class StationBody {
    offline,
    listenPanel,
    overview,
    activity,
    recordings,
    alerts,
    waitingForKey,
    keyRefused,
};
StationBody stationBody(StationTab tab, const StationSnapshot& snapshot, bool hasListener);

// The offline card's texts. `suggested` is a new address the client saw the station answer at.
QString offlineTitle(const PairedStation& station);
QString offlineText(const PairedStation& station);
QString suggestedAddressText(const QString& host, std::int64_t port);

// What a station that refused the key it was sent has, in a few words (status lines, the
// sidebar), after what this computer knows of that key.
QString stationKeyTrouble(StationStore::KeyState key);
// The card of a station that refused the key it was sent; `key` tells why this computer had no
// good key to send (missing, or in a keyring that stayed locked).
QString keyRefusedTitle(const PairedStation& station, StationStore::KeyState key);
QString keyRefusedText(StationStore::KeyState key, const QString& refusal);
// The card of a station whose key the keyring has not given yet.
QString waitingForKeyTitle();
QString waitingForKeyText(const PairedStation& station);

// The text of an address as the address field shows it: IPv6 hosts in brackets, so that
// StationAddress::parse reads it back unchanged.
QString stationAddressText(const QString& host, std::int64_t port);

// The height of the tab area for a screen `height` tall under a header `headerHeight` tall.
double stationTabAreaHeight(double height, double headerHeight);

inline constexpr double kStationMinTabArea = 200;

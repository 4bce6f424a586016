// SPDX-License-Identifier: MIT
#include "ui/station/station_screen_rules.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "ui/design/tokens.h"

namespace {

// Turns a PairedStation and a StationSnapshot into what a station screen shows: the header's line,
// whether Listen is enabled, which body fills the tab area, and the words on its cards.
// stationStatus and stationBody test the same conditions in the same order, so the header and the
// tab area agree on why a station can't be used; a change to one belongs in the other too. Nothing
// is kept between calls, so a caller has to ask again when the snapshot changes.
constexpr std::array kTabs{StationTab::live, StationTab::activity, StationTab::recordings,
                           StationTab::alerts};

}  // namespace

QString stationTabTitle(StationTab tab) {
    switch (tab) {
        case StationTab::live:
            return QStringLiteral("Live");
        case StationTab::activity:
            return QStringLiteral("Activity");
        case StationTab::recordings:
            return QStringLiteral("Recordings");
        case StationTab::alerts:
            return QStringLiteral("Alerts");
    }
    return QStringLiteral("Live");
}

// Walks kTabs and compares titles, so a tab left out of that list could not be found here, and
// renaming a title also changes the text this accepts.
std::optional<StationTab> stationTabFromRawValue(const QString& text) {
    for (StationTab tab : kTabs) {
        if (stationTabTitle(tab) == text) {
            return tab;
        }
    }
    return std::nullopt;
}

// Unset and unrecognised values both end at Live: "Recordings" opens that tab, while "recordings"
// in lower case opens Live.
StationTab initialStationTab(const std::optional<QString>& variable) {
    if (!variable) {
        return StationTab::live;
    }
    return stationTabFromRawValue(*variable).value_or(StationTab::live);
}

// The first condition that holds decides the line. nameLength stays 0 unless the line begins with
// a receiver name the station gave, so fixed sentences and the host are never marked as the part
// that may be cut.
StationStatus stationStatus(const PairedStation& station, const StationSnapshot& snapshot) {
    // While this computer listens through the station, key, refusal and reachability are skipped,
    // so a failed poll doesn't replace the receiver's line with a connection problem.
    if (!snapshot.listeningHere) {
        if (snapshot.key == StationStore::KeyState::waiting) {
            return {QStringLiteral("Waiting for the keyring…")};
        }
        // Tested before reachability because a refusal is itself an answer from the station; "Not
        // reachable" would send the user looking at the network.
        if (snapshot.refusal) {
            return {stationKeyTrouble(snapshot.key)};
        }
        // An empty optional means no poll has finished yet. This return also guards the
        // dereference in the next check.
        if (!snapshot.reachable) {
            return {QStringLiteral("Connecting…")};
        }
        if (!*snapshot.reachable) {
            return {QStringLiteral("Not reachable at ") + station.host};
        }
    }
    // The pointer can be null even for a reachable station, so the host is shown until there is
    // live data to read.
    if (!snapshot.live) {
        return {station.host};
    }
    const StationLive& live = *snapshot.live;
    const QString receiver = live.receiverName.value_or(QStringLiteral("No receiver"));
    // Counted in QString units: a receiver called "Attic" gives 5, while the "No receiver" wording
    // gives 0 because it isn't a name from the station.
    const qsizetype name = live.receiverName ? receiver.size() : 0;
    if (live.activity == QLatin1String("remote")) {
        const QString who = live.remote ? live.remote->listeners.join(QStringLiteral(", "))
                                        : QStringLiteral("the desktop app");
        return {receiver + QStringLiteral(" · lent to ") + who, name};
    }
    if (live.activity == QLatin1String("scanning")) {
        // Entries whose live flag is off stay in the list but aren't counted: three entries with
        // two live read "2 on air now".
        const auto onAir = std::count_if(live.onAir.begin(), live.onAir.end(),
                                         [](const StationLive::OnAir& e) { return e.live; });
        return {receiver + QStringLiteral(" · scanning · ") + QString::number(onAir)
                    + QStringLiteral(" on air now"),
                name};
    }
    if (live.activity == QLatin1String("recording")) {
        return {receiver + QStringLiteral(" · recording a call"), name};
    }
    if (live.activity == QLatin1String("aircraft")) {
        return {receiver + QStringLiteral(" · watching aircraft"), name};
    }
    if (live.activity == QLatin1String("no-receiver")) {
        return {QStringLiteral("No receiver plugged in")};
    }
    // An activity that matches none of the names above still shows the receiver, without a second
    // part.
    return {receiver, name};
}

QString stationStatusLine(const PairedStation& station, const StationSnapshot& snapshot) {
    return stationStatus(station, snapshot).line;
}

// A station not polled yet counts as unreachable here, so the action is disabled for both an empty
// and a false value.
bool stationListenDisabled(const StationSnapshot& snapshot) {
    return !(snapshot.reachable.value_or(false) || snapshot.listeningHere);
}

// Connection trouble overrides the chosen tab, so all four tabs show the same card until it
// clears. Listening here lifts that override, as in stationStatus.
StationBody stationBody(StationTab tab, const StationSnapshot& snapshot, bool hasListener) {
    if (!snapshot.listeningHere) {
        if (snapshot.key == StationStore::KeyState::waiting) {
            return StationBody::waitingForKey;
        }
        if (snapshot.refusal) {
            return StationBody::keyRefused;
        }
        // Comparing the optional with false is not the same as negating it: an empty one compares
        // unequal, so the tabs, not the offline card, show before the first poll ends.
        if (snapshot.reachable == false) {
            return StationBody::offline;
        }
    }
    switch (tab) {
        case StationTab::live:
            // The panel needs both a listener object and listening under way; with just one of
            // them the Live tab stays on the overview.
            return hasListener && snapshot.listeningHere ? StationBody::listenPanel
                                                         : StationBody::overview;
        case StationTab::activity:
            return StationBody::activity;
        case StationTab::recordings:
            return StationBody::recordings;
        case StationTab::alerts:
            return StationBody::alerts;
    }
    return StationBody::overview;
}

QString offlineTitle(const PairedStation& station) {
    return QStringLiteral("Can't reach ") + station.name;
}

QString offlineText(const PairedStation& station) {
    return QStringLiteral("Sondrelix tried ") + station.host + QLatin1Char(':')
           + QString::number(station.port)
           + QStringLiteral(
               ". Check the station is on and on this network. Away from home, connect both to "
               "Tailscale and use the station's Tailscale name.");
}

namespace {

const QString kPairAgain = QStringLiteral(
    "Pair again with a new code from the station's dashboard (Settings ▸ Remote access).");

}  // namespace

QString stationKeyTrouble(StationStore::KeyState key) {
    switch (key) {
        case StationStore::KeyState::missing:
            return QStringLiteral("No key on this computer");
        case StationStore::KeyState::locked:
            return QStringLiteral("Keyring locked");
        // Takes the states other than missing and locked, so a ready key that the station refused
        // reads as not paired.
        default:
            return QStringLiteral("Not paired with this computer");
    }
}

QString keyRefusedTitle(const PairedStation& station, StationStore::KeyState key) {
    switch (key) {
        case StationStore::KeyState::missing:
            return QStringLiteral("No key for ") + station.name
                   + QStringLiteral(" on this computer");
        case StationStore::KeyState::locked:
            return QStringLiteral("The keyring holding ") + station.name
                   + QStringLiteral("'s key is locked");
        default:
            return station.name + QStringLiteral(" doesn't know this computer's key");
    }
}

// The station's own words are quoted for a missing key and for one it rejected. The locked case
// leaves them out, since the remedy there is to unlock the keyring and try again.
QString keyRefusedText(StationStore::KeyState key, const QString& refusal) {
    switch (key) {
        case StationStore::KeyState::missing:
            return QStringLiteral(
                       "Sondrelix keeps each station's key in the desktop keyring, or in a private "
                       "file when the keyring won't take it. Neither holds this station's key, so "
                       "it answered \"")
                   + refusal + QStringLiteral("\". ") + kPairAgain;
        case StationStore::KeyState::locked:
            return QStringLiteral(
                "Its key is in the desktop keyring, which stayed locked. Choose Try Again and "
                "unlock the keyring when it asks, or pair again.");
        default:
            return QStringLiteral("The station answered \"") + refusal
                   + QStringLiteral("\" to the key this computer holds. ") + kPairAgain;
    }
}

QString waitingForKeyTitle() {
    return QStringLiteral("Waiting for the keyring");
}

QString waitingForKeyText(const PairedStation& station) {
    return QStringLiteral("Sondrelix keeps ") + station.name
           + QStringLiteral(
               "'s key in the desktop keyring. If the keyring asks for its password, unlock it "
               "to connect.");
}

QString suggestedAddressText(const QString& host, std::int64_t port) {
    return QStringLiteral("Seen on this network at ") + stationAddressText(host, port)
           + QLatin1Char('.');
}

// A colon in the host marks it as IPv6, and brackets keep its colons apart from the port's: "::1"
// with port 80 becomes "[::1]:80", while "attic.local" becomes "attic.local:80".
QString stationAddressText(const QString& host, std::int64_t port) {
    const QString shown =
        host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(port);
}

double stationTabAreaHeight(double height, double headerHeight) {
    const double rest = height - 2 * Space::l - headerHeight - Space::m;
    // std::max alone would not reliably handle a NaN, so a non-finite result is sent to the
    // minimum explicitly. A remainder of 150 gives 200; one of 480 is kept.
    return std::isfinite(rest) ? std::max(kStationMinTabArea, rest) : kStationMinTabArea;
}

// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>

#include <QPointer>
#include <QWidget>

#include "core/station/paired_station.h"
#include "ui/station/station_screen_rules.h"

class QStackedWidget;
class EmptyState;
class RemoteListener;
class ScreenHeader;
class SegmentedPicker;
class StationStore;
class StationOverview;
struct AppContext;

// The screen of one paired station: its name, a status line, Listen / Stop listening and the
// tabs (Live, Activity, Recordings, Alerts); an offline card while the station does not answer,
// a card that says so (with Pair Again…) when it refuses this computer's key, and a waiting card
// while the keyring has not given the key yet; "Station removed" once it is no longer paired.
// Everything shown follows the store's signals and is updated in place; only a change of what the
// tab area shows builds a new view there.
class StationScreen : public QWidget {
    Q_OBJECT

public:
    StationScreen(const AppContext& context, const QString& stationID, QWidget* parent = nullptr);
    StationScreen(StationStore* store, const QString& stationID, QWidget* parent = nullptr);

    StationTab tab() const { return m_tab; }
    void setTab(StationTab tab);
    // What the tab area shows now (none once the station is removed).
    std::optional<StationBody> body() const { return m_body; }
    QWidget* bodyWidget() const { return m_bodyWidget; }
    ScreenHeader* header() const { return m_header; }
    SegmentedPicker* picker() const { return m_picker; }
    bool isRemoved() const { return m_removed != nullptr; }

    // The header's action: stops listening here, or switches to Live and listens.
    void toggleListening();
    // Opens the address sheet (the offline card's "Change address…").
    void editAddress();
    // Opens the add-station sheet at the pairing step for this station's address (the refused
    // key card's "Pair Again…").
    void pairAgain();

private:
    void build();
    void refresh();
    void showRemoved();
    QWidget* makeBody(StationBody body, const PairedStation& station);
    QWidget* makeOfflineCard(const PairedStation& station);
    QWidget* makeKeyRefusedCard(const PairedStation& station, StationStore::KeyState key,
                                const QString& refusal);
    QString bodyKey(StationBody body, const PairedStation& station) const;
    // Drops the view kept for `body` (deleted later: the change may come from a click in it).
    void dropBody(StationBody body);

    StationStore* m_store;
    QString m_id;
    StationTab m_tab;
    ScreenHeader* m_header = nullptr;
    SegmentedPicker* m_picker = nullptr;
    QStackedWidget* m_stack = nullptr;
    EmptyState* m_removed = nullptr;
    QWidget* m_bodyWidget = nullptr;
    std::optional<StationBody> m_body;
    // The views built so far, one per body, with the key they were built for. The tabs stay
    // alive across tab switches, so going back to one neither builds nor asks anything again;
    // the offline card and the listening panel go as soon as they are left.
    struct Built {
        QString key;
        QPointer<QWidget> widget;
    };
    std::array<Built, 8> m_built;
    QPointer<RemoteListener> m_panelListener;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QWidget>

#include "core/station/paired_station.h"

class QScrollArea;
class QVBoxLayout;
class AlertRow;
class DockSwitch;
class EmptyState;
class StationStore;

// The Alerts tab: what the station raised, newest first, and the one switch that turns new
// alerts of every paired station into notifications on this computer. Asks the store for a fresh
// list when shown; otherwise follows the store.
class StationAlertsTab : public QWidget {
    Q_OBJECT

public:
    StationAlertsTab(StationStore* store, const PairedStation& station, QWidget* parent = nullptr);
    const std::vector<AlertRow*>& rows() const { return m_rows; }
    DockSwitch* notifySwitch() const { return m_notify; }
    EmptyState* emptyState() const { return m_empty; }

private:
    void update();

    StationStore* m_store;
    PairedStation m_station;
    DockSwitch* m_notify;
    EmptyState* m_empty;
    QScrollArea* m_scroll;
    QVBoxLayout* m_list;
    std::vector<AlertRow*> m_rows;
};

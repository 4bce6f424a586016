// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QPointer>
#include <QWidget>

#include "core/station/paired_station.h"
#include "ui/shell/screen_rules.h"

class CoalescedCall;
class QMessageBox;
class QVBoxLayout;
class SidebarRow;
class StationStore;

// The sidebar's "Stations" section: one row per paired station with its state, then "Add a
// station". A station row's context menu listens through it or stops, changes its address or
// removes it after a confirmation. Rows follow the store; texts are recomputed once per burst of
// changes.
class SidebarStations : public QWidget {
    Q_OBJECT

public:
    // `store` may be null: only the "Add a station" row is shown, and it does nothing.
    explicit SidebarStations(StationStore* store, QWidget* parent = nullptr);

    void setScreen(const Screen& screen);

    // For tests: the station rows top to bottom (without "Add a station"), that row, and the
    // confirmation of a removal while it is open.
    std::vector<SidebarRow*> stationRows() const;
    SidebarRow* addRow() const { return m_addRow; }
    QMessageBox* removeConfirmation() const;
    // Asks before removing the station, as its context menu does.
    void confirmRemoval(const PairedStation& station);
    void openAddressSheet(const PairedStation& station);
    void refreshNow();

Q_SIGNALS:
    void screenRequested(const Screen& screen);

private:
    void scheduleRefresh();
    void rebuildRows();
    void refreshTexts();
    void openAddStation();

    StationStore* m_store;
    Screen m_screen;
    CoalescedCall* m_refresh;
    bool m_rowsDirty = true;
    QWidget* m_rowsBox = nullptr;
    SidebarRow* m_addRow = nullptr;
    QPointer<QMessageBox> m_confirmation;
};

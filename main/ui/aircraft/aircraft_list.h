// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include <QListView>

#include "core/signal/aircraft_tracker.h"

class AircraftListModel;

// The "In range" list: a painted, virtualised list of the aircraft heard. A click on a row, or
// Return or Space on the current one, asks to toggle that aircraft's selection.
class AircraftList : public QListView {
    Q_OBJECT

public:
    explicit AircraftList(std::function<Aircraft::Date()> clock, QWidget* parent = nullptr);

    AircraftListModel* aircraftModel() const { return m_model; }

Q_SIGNALS:
    void rowClicked(uint32_t icao);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AircraftListModel* m_model;
};

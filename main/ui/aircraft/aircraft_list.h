// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QListView>
#include <QStringList>
#include <QTimer>

#include "core/signal/aircraft_tracker.h"

class AircraftListModel;
class AircraftRowDelegate;

// The "In range" list: a painted, virtualised list of the aircraft heard. A click on a row, or
// Return or Space on the current one, asks to toggle that aircraft's selection. The rows re-sort
// as aircraft are heard, several times a second: while the pointer is over the list (its scroll
// bar too, on the way to a row further down) they keep their places, so the aircraft the user
// aims at is the one the button goes down on, and a click acts on that aircraft when the button
// comes up on the same spot.
//
// While the list is shown its rows' "last heard" times are read again every second, and the rows
// drawn again when one reads differently: after Stop nothing else draws them, and "just now"
// would stand for good.
class AircraftList : public QListView {
    Q_OBJECT

public:
    explicit AircraftList(std::function<Aircraft::Date()> clock, QWidget* parent = nullptr);

    AircraftListModel* aircraftModel() const { return m_model; }

Q_SIGNALS:
    void rowClicked(uint32_t icao);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    // A row's height follows its detail line, which changes with every refresh and with the
    // width: the rows are laid out again.
    void dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                     const QList<int>& roles = QList<int>()) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void readTimes();

    struct Press {
        uint32_t icao = 0;
        QRect area;  // the row's rectangle when the button went down
    };

    AircraftListModel* m_model;
    AircraftRowDelegate* m_delegate;
    std::optional<Press> m_press;
    QTimer m_timesTimer;
    QStringList m_times;  // each row's time when they were last read
};

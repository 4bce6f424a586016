// SPDX-License-Identifier: MIT
#include "ui/aircraft/aircraft_list.h"

#include <utility>

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/aircraft/aircraft_list_model.h"
#include "ui/aircraft/aircraft_row_delegate.h"

// Reports which aircraft was chosen through rowClicked and does not change the model's selection
// itself. A press stores the aircraft's address and its row's rectangle, and the release is tested
// against those, so rows changing in between cannot switch the aircraft reported. Entering and
// leaving the list set and release the model's hold on the order. A one-second timer runs between
// show and hide to compare the rows' times. Row heights differ, so uniform sizes are off and
// changes of content ask for a new layout.
AircraftList::AircraftList(std::function<Aircraft::Date()> clock, QWidget* parent)
    : QListView(parent),
      m_model(new AircraftListModel(this)),
      m_delegate(new AircraftRowDelegate(*m_model, std::move(clock), this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    m_timesTimer.setInterval(1000);
    connect(&m_timesTimer, &QTimer::timeout, this, &AircraftList::readTimes);
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(false);
    setResizeMode(QListView::Adjust);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover, true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFocusPolicy(Qt::StrongFocus);
    setAutoFillBackground(false);
    viewport()->setAutoFillBackground(false);
}

void AircraftList::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
        const QModelIndex current = currentIndex();
        if (current.isValid()) {
            Q_EMIT rowClicked(m_model->itemAt(current.row()).icao);
        }
        // Accepted even with no current row, so these keys reach neither the base class nor a
        // parent.
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void AircraftList::dataChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight,
                               const QList<int>& roles) {
    QListView::dataChanged(topLeft, bottomRight, roles);
    // The base class repaints but keeps the old row heights. The delayed layout folds several
    // changes in one loop turn into one pass.
    scheduleDelayedItemsLayout();
}

void AircraftList::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        // Cleared first, so a press on empty space leaves no earlier row waiting for a release.
        m_press.reset();
        const QModelIndex index = indexAt(event->position().toPoint());
        if (index.isValid()) {
            m_press = Press{m_model->itemAt(index.row()).icao, visualRect(index)};
        }
    }
    QListView::mousePressEvent(event);
}

// The list's own crossings, not its viewport's: the viewport is left for the scroll bar.
void AircraftList::enterEvent(QEnterEvent* event) {
    m_model->holdOrder(true);
    QListView::enterEvent(event);
}

void AircraftList::leaveEvent(QEvent* event) {
    m_model->holdOrder(false);
    QListView::leaveEvent(event);
}

void AircraftList::mouseReleaseEvent(QMouseEvent* event) {
    // Taken out before anything else runs, so one press gives one click at most; releasing another
    // button leaves it in place.
    const std::optional<Press> press =
        event->button() == Qt::LeftButton ? std::exchange(m_press, std::nullopt) : std::nullopt;
    QListView::mouseReleaseEvent(event);
    if (press && press->area.contains(event->position().toPoint())) {
        Q_EMIT rowClicked(press->icao);
    }
}

void AircraftList::showEvent(QShowEvent* event) {
    QListView::showEvent(event);
    m_timesTimer.start();
}

void AircraftList::hideEvent(QHideEvent* event) {
    m_timesTimer.stop();
    QListView::hideEvent(event);
}

void AircraftList::readTimes() {
    QStringList times;
    times.reserve(m_model->rowCount());
    for (const Aircraft& a : m_model->items()) {
        times.append(m_delegate->whenText(a));
    }
    // Compared row by row in list order, so a re-sort that moves differing times counts as a
    // change too.
    if (times == m_times) {
        return;
    }
    m_times = std::move(times);
    // A longer time ("12 s ago" after "just now") leaves less room for the detail line, which
    // may then take a second line: the rows are laid out again, then drawn.
    scheduleDelayedItemsLayout();
    viewport()->update();
}

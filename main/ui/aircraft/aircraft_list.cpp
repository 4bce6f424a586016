// SPDX-License-Identifier: MIT
#include "ui/aircraft/aircraft_list.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include "ui/aircraft/aircraft_list_model.h"
#include "ui/aircraft/aircraft_row_delegate.h"

AircraftList::AircraftList(std::function<Aircraft::Date()> clock, QWidget* parent)
    : QListView(parent), m_model(new AircraftListModel(this)) {
    setModel(m_model);
    setItemDelegate(new AircraftRowDelegate(*m_model, std::move(clock), this));
    setFrameShape(QFrame::NoFrame);
    setUniformItemSizes(true);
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
        event->accept();
        return;
    }
    QListView::keyPressEvent(event);
}

void AircraftList::mouseReleaseEvent(QMouseEvent* event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    QListView::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && index.isValid()) {
        Q_EMIT rowClicked(m_model->itemAt(index.row()).icao);
    }
}

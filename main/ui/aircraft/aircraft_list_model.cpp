// SPDX-License-Identifier: MIT
#include "ui/aircraft/aircraft_list_model.h"

#include "ui/aircraft/aircraft_rules.h"

// Supplies each row's display and accessible text and holds the selection, announcing a change
// over all rows so that both the old and the new one are redrawn.
AircraftListModel::AircraftListModel(QObject* parent)
    : KeyedListModel([](const Aircraft& a) { return a.icao; }, parent) {}

void AircraftListModel::setSelected(std::optional<uint32_t> icao) {
    if (icao == m_selected) {
        return;
    }
    m_selected = icao;
    // With no rows the last index would be -1, which is not valid.
    if (rowCount() > 0) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
}

QVariant AircraftListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const Aircraft& a = itemAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return a.name() + QStringLiteral(", ") + airrules::detailLine(a);
    }
    return {};
}

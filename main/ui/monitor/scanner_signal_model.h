// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QAbstractListModel>

#include "core/scanner/scan_records.h"

// The rows of the scanner's signal list, keyed by frequency. Each refresh updates the rows in
// place: vanished signals are removed, new ones inserted, and the rest moved into the new order
// through a layout change, so the current row and the scroll position follow their signal
// instead of being reset four times a second.
class ScannerSignalModel : public QAbstractListModel {
    Q_OBJECT

public:
    static constexpr int kSignalRole = Qt::UserRole + 1;

    explicit ScannerSignalModel(QObject* parent = nullptr);

    // The rows to show, in display order. Two rows with one frequency keep the first.
    void setRows(std::vector<ActiveSignal> rows);

    const ActiveSignal& signalAt(int row) const { return m_rows[static_cast<size_t>(row)]; }
    int rowOf(double frequency) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<ActiveSignal> m_rows;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <QVariant>

#include "core/scanner/scan_records.h"
#include "ui/scanner/scanner_keyed_list_model.h"

// The rows of the scanner's signal list, keyed by frequency and updated in place.
class ScannerSignalModel : public KeyedListModel<ActiveSignal, double> {
public:
    explicit ScannerSignalModel(QObject* parent = nullptr);

    const ActiveSignal& signalAt(int row) const { return itemAt(row); }
    QVariant data(const QModelIndex& index, int role) const override;
};

// SPDX-License-Identifier: MIT
#include "ui/scanner/scanner_signal_model.h"

#include "core/common/formatters.h"

// Keys each signal by its frequency and offers views one line of text for display and
// accessibility, such as frequency and mode; the delegate paints from the records themselves and
// not from this text.
ScannerSignalModel::ScannerSignalModel(QObject* parent)
    : KeyedListModel([](const ActiveSignal& s) { return s.frequency; }, parent) {}

QVariant ScannerSignalModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ActiveSignal& s = itemAt(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        return formatMHz(s.frequency, 4) + QStringLiteral(" ") + s.mode.friendlyName();
    }
    return {};
}

// SPDX-License-Identifier: MIT
#include "ui/monitor/scanner_signal_model.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

// Keeps the signal rows in step with each new list while views stay attached. setRows() cleans the
// incoming list, then removes, appends and reorders rows in three steps, announcing each change to
// the views through the begin/end calls and layout signals. After the first two steps the old and
// new lists hold the same set of frequencies, which the reorder step relies on. rowOf() and data()
// read the same vector that setRows() rewrites.
ScannerSignalModel::ScannerSignalModel(QObject* parent) : QAbstractListModel(parent) {}

int ScannerSignalModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ScannerSignalModel::data(const QModelIndex& index, int role) const {
    // rowCount() without a parent is the top-level count, so an index left from a longer list
    // yields an empty QVariant instead of reading past the end.
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ActiveSignal& s = m_rows[static_cast<size_t>(index.row())];
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return s.presetID + QLatin1Char(' ') + QString::number(s.frequency, 'f', 0);
        case kSignalRole:
            return s.frequency;
        default:
            return {};
    }
}

// A linear search on exact equality, so the caller must pass a frequency as stored, not a rounded
// one; an absent one, or NaN, gives -1.
int ScannerSignalModel::rowOf(double frequency) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].frequency == frequency) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void ScannerSignalModel::setRows(std::vector<ActiveSignal> rows) {
    // Frequencies are the keys (a signal's id); drop repeats so every key names one row.
    // Frequencies that are not numbers cannot be keys (NaN equals nothing), so they are not listed.
    std::erase_if(rows, [](const ActiveSignal& s) { return !std::isfinite(s.frequency); });
    {
        std::unordered_set<double> seen;
        std::erase_if(rows,
                      [&](const ActiveSignal& s) { return !seen.insert(s.frequency).second; });
    }
    std::unordered_set<double> wanted;
    wanted.reserve(rows.size());
    for (const ActiveSignal& s : rows) {
        wanted.insert(s.frequency);
    }

    // 1. Remove the rows that left, in contiguous runs from the bottom.
    for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0;) {
        if (wanted.count(m_rows[static_cast<size_t>(i)].frequency) > 0) {
            --i;
            continue;
        }
        // With rows A B C D and only A wanted, i = 3 walks first down to 1 and one removal covers
        // rows 1 to 3. Going from the bottom keeps the lower row numbers still to be visited
        // valid.
        int first = i;
        while (first > 0 && wanted.count(m_rows[static_cast<size_t>(first - 1)].frequency) == 0) {
            --first;
        }
        beginRemoveRows(QModelIndex(), first, i);
        m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
        endRemoveRows();
        i = first - 1;
    }

    // 2. Append the newcomers.
    std::unordered_set<double> present;
    for (const ActiveSignal& s : m_rows) {
        present.insert(s.frequency);
    }
    std::vector<ActiveSignal> newcomers;
    for (const ActiveSignal& s : rows) {
        if (present.count(s.frequency) == 0) {
            newcomers.push_back(s);
        }
    }
    if (!newcomers.empty()) {
        const int first = static_cast<int>(m_rows.size());
        beginInsertRows(QModelIndex(), first, first + static_cast<int>(newcomers.size()) - 1);
        m_rows.insert(m_rows.end(), newcomers.begin(), newcomers.end());
        endInsertRows();
    }

    // 3. Same keys now; move them into the new order and take the new values.
    bool sameOrder = true;
    // m_rows and rows have equal length here, since both hold the same unique keys, so one index
    // serves both.
    for (size_t i = 0; i < rows.size(); ++i) {
        if (m_rows[i].frequency != rows[i].frequency) {
            sameOrder = false;
            break;
        }
    }
    if (!sameOrder) {
        Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        std::unordered_map<double, int> newRow;
        newRow.reserve(rows.size());
        for (size_t i = 0; i < rows.size(); ++i) {
            newRow.emplace(rows[i].frequency, static_cast<int>(i));
        }
        const QModelIndexList before = persistentIndexList();
        QModelIndexList after;
        after.reserve(before.size());
        for (const QModelIndex& index : before) {
            // The old row numbers must be turned into keys before m_rows is replaced, since they
            // index the old order.
            const double key = m_rows[static_cast<size_t>(index.row())].frequency;
            after.append(this->index(newRow.at(key), index.column()));
        }
        m_rows = std::move(rows);
        changePersistentIndexList(before, after);
        Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    } else {
        m_rows = std::move(rows);
    }
    if (!m_rows.empty()) {
        Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1));
    }
}

// SPDX-License-Identifier: MIT
#pragma once

#include <cmath>
#include <functional>
#include <optional>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <QAbstractListModel>

// A list model of values identified by a key (a signal's frequency, an aircraft's address).
// setRows() updates the rows in place: rows whose key left are removed, new keys are inserted,
// and the rest move into the new order through a layout change, so the current row, the
// selection and the scroll position follow their item instead of being reset on every refresh.
//
// While the order is held (the pointer rests on the list), a refresh leaves every row where it
// stands: values change in place, rows that left go, and newcomers join at the end, so the row
// the user is aiming at is still there when the button goes down. Releasing the hold puts the
// rows in the order last given.
template <typename T, typename Key>
class KeyedListModel : public QAbstractListModel {
public:
    using KeyOf = Key (*)(const T&);
    // A refresh follows a held order; a choice the user made (another sort) reorders at once.
    enum class Reorder { unlessHeld, now };

    explicit KeyedListModel(KeyOf keyOf, QObject* parent = nullptr)
        : QAbstractListModel(parent), m_keyOf(keyOf) {}

    const T& itemAt(int row) const { return m_rows[static_cast<size_t>(row)]; }
    const std::vector<T>& items() const { return m_rows; }
    int rowOf(Key key) const {
        for (size_t i = 0; i < m_rows.size(); ++i) {
            if (m_keyOf(m_rows[i]) == key) {
                return static_cast<int>(i);
            }
        }
        return -1;
    }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override {
        return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
    }

    bool orderHeld() const { return m_held; }
    void holdOrder(bool held) {
        if (held == m_held) {
            return;
        }
        m_held = held;
        if (!held && m_wanted) {
            std::vector<T> wanted = std::move(*m_wanted);
            m_wanted.reset();
            setRows(std::move(wanted));
        }
    }

    // The rows to show, in display order. Of two rows with one key the first stays; keys that
    // are not numbers (NaN equals nothing) are left out.
    void setRows(std::vector<T> rows, Reorder reorder = Reorder::unlessHeld) {
        std::unordered_set<Key> seen;
        std::erase_if(rows, [&](const T& item) {
            const Key key = m_keyOf(item);
            if constexpr (std::is_floating_point_v<Key>) {
                if (!std::isfinite(key)) {
                    return true;
                }
            }
            return !seen.insert(key).second;
        });

        // 1. Remove the rows that left, in contiguous runs from the bottom.
        auto gone = [&](int i) { return seen.count(m_keyOf(m_rows[static_cast<size_t>(i)])) == 0; };
        for (int i = static_cast<int>(m_rows.size()) - 1; i >= 0;) {
            if (!gone(i)) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && gone(first - 1)) {
                --first;
            }
            beginRemoveRows(QModelIndex(), first, i);
            m_rows.erase(m_rows.begin() + first, m_rows.begin() + i + 1);
            endRemoveRows();
            i = first - 1;
        }

        // 2. Append the newcomers.
        std::unordered_set<Key> present;
        for (const T& item : m_rows) {
            present.insert(m_keyOf(item));
        }
        std::vector<T> newcomers;
        for (const T& item : rows) {
            if (present.count(m_keyOf(item)) == 0) {
                newcomers.push_back(item);
            }
        }
        if (!newcomers.empty()) {
            const int first = static_cast<int>(m_rows.size());
            beginInsertRows(QModelIndex(), first, first + static_cast<int>(newcomers.size()) - 1);
            m_rows.insert(m_rows.end(), newcomers.begin(), newcomers.end());
            endInsertRows();
        }

        // 3. The same keys now. Held: each row takes its new value where it stands.
        if (m_held && reorder == Reorder::unlessHeld) {
            std::unordered_map<Key, size_t> given;
            given.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                given.emplace(m_keyOf(rows[i]), i);
            }
            for (T& row : m_rows) {
                row = rows[given.at(m_keyOf(row))];
            }
            m_wanted = std::move(rows);
            if (!m_rows.empty()) {
                Q_EMIT dataChanged(index(0), index(static_cast<int>(m_rows.size()) - 1));
            }
            return;
        }
        m_wanted.reset();
        // Otherwise they move into the new order and take the new values.
        bool sameOrder = true;
        for (size_t i = 0; i < rows.size() && sameOrder; ++i) {
            sameOrder = m_keyOf(m_rows[i]) == m_keyOf(rows[i]);
        }
        if (!sameOrder) {
            Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
            std::unordered_map<Key, int> newRow;
            newRow.reserve(rows.size());
            for (size_t i = 0; i < rows.size(); ++i) {
                newRow.emplace(m_keyOf(rows[i]), static_cast<int>(i));
            }
            const QModelIndexList before = persistentIndexList();
            QModelIndexList after;
            after.reserve(before.size());
            for (const QModelIndex& index : before) {
                const Key key = m_keyOf(m_rows[static_cast<size_t>(index.row())]);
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

private:
    KeyOf m_keyOf;
    std::vector<T> m_rows;
    bool m_held = false;
    std::optional<std::vector<T>> m_wanted;  // the order given while held
};

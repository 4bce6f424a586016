// SPDX-License-Identifier: MIT
#include "ui/activity/activity_channel_model.h"

#include "ui/activity/activity_rules.h"

// Keeps a flat copy of the listed channels with their display texts ready, so drawing a row needs
// no formatting of the frequency or totals. setRows replaces everything at once and empties the
// profile cache, which hourly then fills row by row on request. Row numbers hold only until the
// next setRows; code that must survive a reset keeps the frequency and asks rowOf for the row
// again.
ActivityChannelModel::ActivityChannelModel(std::function<WeekProfile(double)> profileOf,
                                           QObject* parent)
    : QAbstractListModel(parent), m_profileOf(std::move(profileOf)) {}

void ActivityChannelModel::setRows(const std::vector<const ChannelActivity*>& channels,
                                   std::optional<double> selected) {
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(channels.size());
    for (const ChannelActivity* c : channels) {
        // Everything needed is copied out of the channel, so the model does not keep the pointers.
        // None of them may be null.
        m_rows.push_back({c->frequency, c->presetID, c->mode, c->count, c->lastHeard, c->alert,
                          channelFrequencyText(*c), channelTotalsText(*c)});
    }
    // One empty slot per row: the cache must match m_rows in length, because hourly indexes it
    // without a check, and old profiles would belong to other channels.
    m_hourly.assign(m_rows.size(), std::nullopt);
    m_selected = selected;
    endResetModel();
}

void ActivityChannelModel::setSelected(std::optional<double> selected) {
    m_selected = selected;
    // An empty list has no first or last index to report.
    if (!m_rows.empty()) {
        Q_EMIT dataChanged(index(0), index(rowCount() - 1));
    }
}

const WeekProfile& ActivityChannelModel::hourly(int i) const {
    auto& slot = m_hourly[static_cast<size_t>(i)];
    // Computed once and kept until the next setRows. Without a profile function the row gets 24
    // hours with no value.
    if (!slot) {
        slot = m_profileOf ? m_profileOf(row(i).frequency) : WeekProfile(24);
    }
    return *slot;
}

// Exact comparison works for a frequency that was read from a row earlier, as it is the same
// stored number.
int ActivityChannelModel::rowOf(double frequency) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].frequency == frequency) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ActivityChannelModel::isSelected(int i) const {
    return m_selected && *m_selected == row(i).frequency;
}

int ActivityChannelModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant ActivityChannelModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const ActivityChannelRow& r = row(index.row());
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return r.frequencyText + QStringLiteral(", ") + r.mode.friendlyName()
                   + QStringLiteral(", ") + r.totalsText;
        case FrequencyRole:
            return r.frequency;
        default:
            return {};
    }
}

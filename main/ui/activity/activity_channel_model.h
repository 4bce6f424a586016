// SPDX-License-Identifier: MIT
#pragma once

// The activity screen's channel list as a model: one light row per listed channel (no widgets),
// with the typical-day profile worked out only for rows that are drawn.

#include <functional>
#include <optional>
#include <vector>

#include <QAbstractListModel>

#include "core/radio/demod_mode.h"
#include "core/scanner/activity_records.h"
#include "ui/activity/activity_chart_rules.h"

struct ActivityChannelRow {
    double frequency = 0;
    QString presetID;
    DemodMode mode;
    qint64 count = 0;
    Timestamp lastHeard{};
    bool alert = false;
    QString frequencyText;
    QString totalsText;
};

class ActivityChannelModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { FrequencyRole = Qt::UserRole + 1 };

    // profileOf: the typical day of a channel, asked for a row the first time it is drawn.
    explicit ActivityChannelModel(std::function<WeekProfile(double)> profileOf,
                                  QObject* parent = nullptr);

    void setRows(const std::vector<const ChannelActivity*>& channels,
                 std::optional<double> selected);
    void setSelected(std::optional<double> selected);

    const ActivityChannelRow& row(int i) const { return m_rows[static_cast<size_t>(i)]; }
    // The row of a channel, or -1.
    int rowOf(double frequency) const;
    const WeekProfile& hourly(int i) const;
    bool isSelected(int i) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::function<WeekProfile(double)> m_profileOf;
    std::vector<ActivityChannelRow> m_rows;
    mutable std::vector<std::optional<WeekProfile>> m_hourly;
    std::optional<double> m_selected;
};

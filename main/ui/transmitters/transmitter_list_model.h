// SPDX-License-Identifier: MIT
#pragma once

// The transmitters screen's list as a model of light rows (no widgets per row).

#include <optional>
#include <vector>

#include <QAbstractListModel>
#include <QUuid>

#include "core/scanner/scan_time.h"
#include "core/scanner/transmitter.h"

// The fields of a transmitter that its row shows (its week of seconds and its days are left out:
// the list copies a row per transmitter on every refresh). The texts are worked out only for the
// rows painted.
struct TransmitterListRow {
    Transmitter t;

    const QUuid& id() const { return t.id; }
    QString nameLine() const;
    QString descriptionLine() const;
    QString callsText() const;
};

class TransmitterListModel : public QAbstractListModel {
    Q_OBJECT

public:
    explicit TransmitterListModel(QObject* parent = nullptr);

    void setRows(const std::vector<const Transmitter*>& list, std::optional<QUuid> highlighted);
    const TransmitterListRow& row(int i) const { return m_rows[static_cast<size_t>(i)]; }
    bool isHighlighted(int i) const { return m_highlighted && *m_highlighted == row(i).id(); }
    // The row of an id, or -1.
    int rowOf(const QUuid& id) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<TransmitterListRow> m_rows;
    std::optional<QUuid> m_highlighted;
};

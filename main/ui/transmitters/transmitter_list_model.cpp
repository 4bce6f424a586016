// SPDX-License-Identifier: MIT
#include "ui/transmitters/transmitter_list_model.h"

#include "ui/transmitters/transmitter_rules.h"

// Holds light copies of the transmitters to list and builds a row's texts from its copy when they
// are asked for. A refresh replaces rows and highlight inside one model reset, so views never see
// the new rows with the old highlight. Row numbers change their meaning with each refresh; a
// transmitter is found again by its id.
QString TransmitterListRow::nameLine() const {
    return transmitterNameLine(t);
}

QString TransmitterListRow::descriptionLine() const {
    return transmitterDescriptionLine(t);
}

QString TransmitterListRow::callsText() const {
    return transmitterCallsText(t);
}

TransmitterListModel::TransmitterListModel(QObject* parent) : QAbstractListModel(parent) {}

void TransmitterListModel::setRows(const std::vector<const Transmitter*>& list,
                                   std::optional<QUuid> highlighted) {
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(list.size());
    for (const Transmitter* t : list) {
        // A field not copied here keeps its default, so a row text that comes to need another one
        // needs it added to this list.
        TransmitterListRow& r = m_rows.emplace_back();
        r.t.id = t->id;
        r.t.channel = t->channel;
        r.t.presetID = t->presetID;
        r.t.mode = t->mode;
        r.t.tag = t->tag;
        r.t.name = t->name;
        r.t.levelVar = t->levelVar;
        r.t.samples = t->samples;
        r.t.transmissions = t->transmissions;
        r.t.lastHeard = t->lastHeard;
    }
    m_highlighted = highlighted;
    endResetModel();
}

int TransmitterListModel::rowOf(const QUuid& id) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].t.id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int TransmitterListModel::rowCount(const QModelIndex& parent) const {
    // The list is flat: only the invalid root index has rows below it.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant TransmitterListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TransmitterListRow& r = row(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        // A screen reader gets the same three texts that the delegate paints, as one sentence.
        return r.nameLine() + QStringLiteral(", ") + r.descriptionLine() + QStringLiteral(", ")
               + r.callsText();
    }
    return {};
}

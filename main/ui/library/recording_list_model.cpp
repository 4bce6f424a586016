// SPDX-License-Identifier: MIT
#include "ui/library/recording_list_model.h"

#include <QMimeData>
#include <QUrl>

#include "core/library/library.h"

// Serves a flat list to a Qt view, where an entry with a null recording is a header and any other
// is a recording. setRows replaces the whole list at once; data, flags and mimeData then look
// entries up through row(), and turn its null for an index out of range into an empty answer. The
// library is asked only whether a file is missing, which decides if its row can be dragged out as
// a file URL.
RecordingListModel::RecordingListModel(Library* library, QObject* parent)
    : QAbstractListModel(parent), m_library(library) {}

void RecordingListModel::setRows(std::vector<LibraryRules::ListRow> rows) {
    // A reset invalidates persistent indexes, so a view's selection and current row don't survive
    // it. The recordings are counted before it ends, so a slot on modelReset reads a number that
    // matches the rows.
    beginResetModel();
    m_rows = std::move(rows);
    m_recordings = 0;
    for (const auto& row : m_rows) {
        m_recordings += row.recording != nullptr ? 1 : 0;
    }
    endResetModel();
}

const LibraryRules::ListRow* RecordingListModel::row(int index) const {
    if (index < 0 || index >= static_cast<int>(m_rows.size())) {
        return nullptr;
    }
    return &m_rows[static_cast<size_t>(index)];
}

int RecordingListModel::rowOf(const QUuid& id) const {
    for (size_t i = 0; i < m_rows.size(); ++i) {
        if (m_rows[i].recording != nullptr && m_rows[i].recording->id == id) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

int RecordingListModel::rowCount(const QModelIndex& parent) const {
    // Only the invalid root index has children; a list row answers 0.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

QVariant RecordingListModel::data(const QModelIndex& index, int role) const {
    const LibraryRules::ListRow* r = row(index.row());
    if (r == nullptr) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
        case Qt::AccessibleTextRole:
            return r->recording != nullptr ? r->recording->title : r->label;
        case RecordingIdRole:
            return r->recording != nullptr ? QVariant(r->recording->id) : QVariant();
        case HeaderRole:
            return r->recording == nullptr;
        default:
            return {};
    }
}

Qt::ItemFlags RecordingListModel::flags(const QModelIndex& index) const {
    const LibraryRules::ListRow* r = row(index.row());
    if (r == nullptr || r->recording == nullptr) {
        return Qt::NoItemFlags;
    }
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_library == nullptr || !m_library->isMissing(r->recording->id)) {
        flags |= Qt::ItemIsDragEnabled;
    }
    return flags;
}

QStringList RecordingListModel::mimeTypes() const {
    return {QStringLiteral("text/uri-list")};
}

QMimeData* RecordingListModel::mimeData(const QModelIndexList& indexes) const {
    QList<QUrl> urls;
    for (const QModelIndex& index : indexes) {
        const LibraryRules::ListRow* r = row(index.row());
        if (r != nullptr && r->recording != nullptr) {
            urls.append(QUrl::fromLocalFile(r->recording->url()));
        }
    }
    if (urls.isEmpty()) {
        // With null the view starts no drag. Otherwise the caller takes ownership of the new
        // object.
        return nullptr;
    }
    auto* mime = new QMimeData;
    mime->setUrls(urls);
    return mime;
}

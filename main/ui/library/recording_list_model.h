// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QAbstractListModel>

#include "ui/library/library_rules.h"

class Library;

// The rows of the recordings list: day headers and recordings, as LibraryRules lays them out.
// Rows point into Library::items(), so the owner rebuilds the model on every itemsChanged before
// anything paints. Headers can be neither selected nor focused; a recording whose file is
// missing cannot be dragged.
class RecordingListModel : public QAbstractListModel {
    Q_OBJECT

public:
    enum Role { RecordingIdRole = Qt::UserRole + 1, HeaderRole };

    explicit RecordingListModel(Library* library, QObject* parent = nullptr);

    void setRows(std::vector<LibraryRules::ListRow> rows);
    const LibraryRules::ListRow* row(int index) const;
    // The row showing the recording, or -1.
    int rowOf(const QUuid& id) const;
    int recordingCount() const { return m_recordings; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

private:
    Library* m_library;
    std::vector<LibraryRules::ListRow> m_rows;
    int m_recordings = 0;
};

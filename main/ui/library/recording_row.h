// SPDX-License-Identifier: MIT
#pragma once

#include <QRegion>
#include <QSet>
#include <QStyledItemDelegate>
#include <QUuid>

class Library;
class Player;
class RecordingListModel;
class ThumbnailCache;
class Transcriber;

// Paints the rows of the recordings list: a day header, or a recording's band icon, title and
// star, status line, thumbnail, duration and (audio only) play/stop button. One delegate paints
// every row, so a library of thousands costs only the rows on screen. A click on the play
// button is reported through `playClicked` (or `playRefused`, for a file that is missing); every
// other click selects the row as the view does.
// Spinners turn by repainting only their own rectangles; the delegate's parent is its view.
class RecordingRow : public QStyledItemDelegate {
    Q_OBJECT

public:
    struct Context {
        Library* library = nullptr;
        Transcriber* transcriber = nullptr;  // may be null: nothing is being transcribed
        Player* player = nullptr;
        ThumbnailCache* thumbnails = nullptr;
        const QSet<QUuid>* renderPending = nullptr;  // pictures the library is still drawing
    };

    RecordingRow(Context context, RecordingListModel* model, QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    // `where`: the click, in the view's viewport.
    void playClicked(const QUuid& id, const QPoint& where);
    // The button of a row that cannot play was clicked: `why`, to say there.
    void playRefused(const QString& why, const QPoint& where);

protected:
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

private:
    void repaintSpinners();

    Context m_context;
    RecordingListModel* m_model;
    // Where spinners were drawn since the clock's last tick, in the view's viewport.
    mutable QRegion m_spinners;
};

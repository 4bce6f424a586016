// SPDX-License-Identifier: MIT
#pragma once

// Paints one transmitter row: the tag badge (green dot while on air), name or channel, what
// kind of radio, the number of calls and when it was last heard. A click anywhere selects it: the
// transmitter the button went down on, when it comes up on the same row's spot, although the
// list may have re-sorted in between.

#include <optional>

#include <QStyledItemDelegate>
#include <QUuid>

#include "core/scanner/scan_time.h"

class TransmitterListModel;

class TransmitterRowDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    static constexpr int kRowHeight = 46;
    static constexpr int kRowGap = 4;

    TransmitterRowDelegate(const TransmitterListModel* model, WallClock clock,
                           QObject* parent = nullptr);
    // A row is marked on the air (the green dot, "on air") only while the scan runs: once it has
    // stopped nothing is heard, and nothing repaints a mark that would go stale.
    void setScanning(bool scanning) { m_scanning = scanning; }
    bool showsOnAir(int row) const;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

Q_SIGNALS:
    void selectRequested(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchReleases(const QWidget* view);

    struct Press {
        QUuid id;
        QRectF area;  // the row's rectangle when the button went down
    };

    const TransmitterListModel* m_model;
    WallClock m_clock;
    bool m_scanning = false;
    std::optional<Press> m_press;
};

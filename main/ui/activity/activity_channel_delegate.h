// SPDX-License-Identifier: MIT
#pragma once

// Paints one channel row of the activity list: band badge (green dot while on air), frequency and
// mode, totals, typical day, last heard, the bell and the Listen button. The two buttons are hit
// areas with tooltips; a click elsewhere on the row selects it. The list is rebuilt and may
// re-sort on every sweep, so a click acts on the channel whose part the button went down on,
// when it comes up on the same spot.

#include <optional>

#include <QStyledItemDelegate>

#include "core/scanner/scan_time.h"

class ActivityChannelModel;
struct ActivityChannelRow;

class ActivityChannelDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    struct Layout {
        QRectF badge, title, profile, lastHeard, bell, listen;
    };
    static constexpr int kRowHeight = 50;
    static constexpr int kRowGap = 6;
    static constexpr double kLastHeardMinWidth = 64;

    ActivityChannelDelegate(const ActivityChannelModel* model, WallClock clock,
                            QObject* parent = nullptr);

    static constexpr double kTitleWidth = 200;

    // Where the parts of a row sit in its rectangle (the gap below a row included). The
    // last-heard text keeps its whole width (a date days ago is wider than "5 min ago"), and so
    // does the title block; the flexible gap and the hour profile share what is left, and the
    // profile gives way only when nothing is.
    static Layout layout(const QRectF& rect, double lastHeardWidth = kLastHeardMinWidth,
                         double titleWidth = kTitleWidth);
    // The whole width of a row's title block: frequency and mode, or the totals.
    static double titleWidth(const ActivityChannelRow& r);
    // The layout of one row of the model, sized for what it reads now.
    Layout rowLayout(const QRectF& rect, int row) const;
    // A row is marked on the air (the green dot, "on air") only while the scan runs: once it has
    // stopped nothing is heard, and nothing repaints a mark that would go stale.
    void setScanning(bool scanning) { m_scanning = scanning; }
    bool showsOnAir(const ActivityChannelRow& r) const;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

Q_SIGNALS:
    void selectRequested(int row);
    void alertRequested(int row);
    void listenRequested(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Part { row, bell, listen };
    struct Press {
        double frequency = 0;
        Part part = Part::row;
        QRectF area;  // the part's rectangle when the button went down
    };

    const ActivityChannelModel* m_model;
    WallClock m_clock;
    bool m_scanning = false;
    std::optional<Press> m_press;
};

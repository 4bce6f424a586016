// SPDX-License-Identifier: MIT
#pragma once

// Paints one channel row of the activity list: band badge (green dot while on air), frequency and
// mode, totals, typical day, last heard, the bell and the Listen button. The two buttons are hit
// areas with tooltips; a click elsewhere on the row selects it. The list is rebuilt and may
// re-sort on every sweep, so a click acts on the channel whose part the button went down on,
// when it comes up on the same spot.

#include <optional>

#include <QFont>
#include <QStyledItemDelegate>

#include "core/scanner/scan_time.h"

class ActivityChannelModel;
struct ActivityChannelRow;

class ActivityChannelDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    struct Layout {
        // title: the frequency and mode line; totals: the line under it.
        QRectF badge, title, totals, profile, lastHeard, bell, listen;
    };
    static constexpr int kRowHeight = 50;
    static constexpr int kRowGap = 6;
    static constexpr double kLastHeardMinWidth = 64;
    static constexpr double kProfileWidth = 96;

    ActivityChannelDelegate(const ActivityChannelModel* model, WallClock clock,
                            QObject* parent = nullptr);

    static constexpr double kTitleWidth = 200;

    // Where the parts of a row sit in its rectangle (the gap below a row included). Between the
    // badge and the bell stand two lines: the title (frequency and mode) with the hour profile at
    // its end, and the totals with the last-heard text at its end (at the end of the first line,
    // before the profile, where the totals leave it no room). The title, the totals and the
    // last-heard text keep their whole widths; the profile takes what the title line leaves, up to
    // kProfileWidth, and gives way only when nothing is left.
    static Layout layout(const QRectF& rect, double lastHeardWidth = kLastHeardMinWidth,
                         double titleWidth = kTitleWidth, double totalsWidth = 0);
    // The whole width of a row's title line: the frequency and the mode's name.
    static double titleWidth(const ActivityChannelRow& r);
    static QFont frequencyFont();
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

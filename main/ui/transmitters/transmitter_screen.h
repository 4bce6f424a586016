// SPDX-License-Identifier: MIT
#pragma once

// The Transmitters screen: the learned radios, narrowed to a band and to regulars or everything,
// beside the detail of the chosen one. Keeps only view state (selection, band, one-offs switch).

#include <optional>

#include <QTimeZone>
#include <QUuid>
#include <QWidget>

#include "core/scanner/scan_time.h"
#include "ui/shell/app_context.h"

class ActivityRefresh;
class Card;
class Chip;
class DockSwitch;
class EmptyState;
class FlowRow;
class QLabel;
class QListView;
class QStackedWidget;
class ScreenHeader;
class Scroll;
class SplitColumns;
class TransmitterDetail;
class TransmitterListModel;
class TransmitterRowDelegate;

class TransmittersScreen : public QWidget {
    Q_OBJECT

public:
    TransmittersScreen(const AppContext& context, QWidget* parent = nullptr,
                       WallClock clock = &systemNow, QTimeZone zone = QTimeZone::systemTimeZone());

    void refresh();
    void chooseBand(std::optional<QString> band);
    void setShowAll(bool on);
    void select(const QUuid& id);

    std::optional<QUuid> selected() const { return m_selected; }
    ScreenHeader* header() const { return m_header; }
    TransmitterListModel* model() const { return m_model; }
    QListView* view() const { return m_view; }
    TransmitterRowDelegate* rowDelegate() const { return m_delegate; }
    TransmitterDetail* detail() const { return m_detail; }
    EmptyState* emptyState() const { return m_empty; }
    DockSwitch* oneOffsSwitch() const { return m_oneOffs; }
    QLabel* oneOffsLabel() const { return m_oneOffsLabel; }
    QList<Chip*> chips() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Side by side the list and the pane each fill their column and scroll in it; stacked, the
    // pane shows whole under a list of a set height and the body scrolls.
    void placeColumns();
    void rebuildChips();
    void showDetail(const std::optional<QUuid>& id);

    AppContext m_context;
    WallClock m_clock;
    QTimeZone m_zone;
    std::optional<QUuid> m_selected;
    bool m_showAll = false;
    std::optional<QString> m_band;

    ScreenHeader* m_header;
    QWidget* m_chipBox;
    FlowRow* m_chipRow;
    QStringList m_chipIds;
    DockSwitch* m_oneOffs;
    QLabel* m_oneOffsLabel;
    QStackedWidget* m_content;
    QWidget* m_columns;
    SplitColumns* m_split;
    EmptyState* m_empty;
    TransmitterListModel* m_model;
    QListView* m_view;
    TransmitterRowDelegate* m_delegate;
    QWidget* m_detailHolder;
    Scroll* m_detailScroll;
    QWidget* m_detailBox;  // the detail card's content: the pane's scroll, or the pane whole
    Card* m_listCard;
    Scroll* m_body;  // under the header: scrolls only while the columns stack
    bool m_stacked = false;
    TransmitterDetail* m_detail = nullptr;
    ActivityRefresh* m_refresh;
};

// SPDX-License-Identifier: MIT
#pragma once

// The activity screen's trailing card: "Channels" with the sort picker and the clear button over
// every channel row, with no scroll bar of its own (the screen scrolls the cards as one), or an
// empty state. Rows report select, watch, listen and forget as signals carrying the channel's
// frequency; the screen acts on them.

#include <optional>
#include <vector>

#include <QWidget>

#include "core/radio/demod_mode.h"
#include "core/scanner/scan_time.h"
#include "ui/activity/activity_rules.h"

class ActivityChannelDelegate;
class ActivityChannelModel;
class EmptyState;
class QComboBox;
class QListView;
class QMessageBox;
class QMenu;
class QAbstractButton;

class ActivityChannelList : public QWidget {
    Q_OBJECT

public:
    ActivityChannelList(std::function<WeekProfile(double)> profileOf, WallClock clock,
                        QWidget* parent = nullptr);

    void setChannels(const std::vector<const ChannelActivity*>& channels,
                     std::optional<double> selected, ActivitySort sort);
    // Rows are marked on the air only while the scan runs (repainted at each call).
    void setScanning(bool scanning);
    // What the list says while it has no rows.
    void setEmptyText(const EmptyListText& text);

    ActivityChannelModel* model() const { return m_model; }
    QListView* view() const { return m_view; }
    QComboBox* sortPicker() const { return m_sort; }
    QAbstractButton* clearButton() const { return m_clear; }
    EmptyState* emptyState() const { return m_empty; }
    // The open clear confirmation, if any.
    QMessageBox* confirmation() const { return m_confirm; }
    // The context menu of a row (the caller shows or runs it).
    QMenu* menuForRow(int row);

Q_SIGNALS:
    void selectRequested(double frequency);
    void alertRequested(double frequency, bool on);
    void listenRequested(double frequency, const QString& presetID, DemodMode mode);
    void forgetRequested(double frequency);
    void sortChosen(ActivitySort sort);
    void clearConfirmed();

private:
    void askToClear();
    void fitWholeList();
    void showMenu(const QPoint& at);

    ActivityChannelModel* m_model;
    ActivityChannelDelegate* m_delegate;
    QListView* m_view;
    EmptyState* m_empty;
    QComboBox* m_sort;
    QAbstractButton* m_clear;
    QMessageBox* m_confirm = nullptr;
};

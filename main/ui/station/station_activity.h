// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QTimer>
#include <QWidget>

#include "core/station/paired_station.h"
#include "core/station/station_failure.h"
#include "core/station/station_history.h"

class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ChannelRow;
class EmptyState;
class StationRow;
class StationStore;
class ElidedLabel;
class ThemedLabel;

// The Activity tab: the station's latest calls and busiest channels (with stars and the hours
// each is used). Asks the station when shown and every 20 s after each answer (a refresh that
// falls due while the tab is hidden waits until it is shown again); keeps the last log through
// later failures. Its requests end with it.
class StationActivity : public QWidget {
    Q_OBJECT

public:
    StationActivity(StationStore* store, const PairedStation& station, QWidget* parent = nullptr);

    const std::optional<StationHistory>& history() const { return m_history; }
    const std::optional<QString>& problem() const { return m_problem; }
    const std::vector<StationRow*>& callRows() const { return m_calls; }
    const std::vector<ChannelRow*>& channelRows() const { return m_channels; }
    // Fetches the log once.
    void load();

    static constexpr int kRefreshMs = 20'000;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void fetch(bool loop);
    void take(StationResult<StationHistory> result);
    QWidget* buildCards();
    void updateCards();
    void listen(double freq, const QString& mode);

    StationStore* m_store;
    PairedStation m_station;
    std::optional<StationHistory> m_history;
    std::optional<QString> m_problem;
    QTimer m_refresh;
    bool m_refreshDue = false;
    QStackedWidget* m_stack;
    EmptyState* m_problemState = nullptr;
    QWidget* m_cards = nullptr;
    ElidedLabel* m_callsSubtitle = nullptr;
    EmptyState* m_noCalls = nullptr;
    QScrollArea* m_callsScroll = nullptr;
    QVBoxLayout* m_callsLayout = nullptr;
    QVBoxLayout* m_channelsLayout = nullptr;
    std::vector<StationRow*> m_calls;
    std::vector<ChannelRow*> m_channels;
};

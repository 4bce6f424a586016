// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <vector>

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include "core/station/paired_station.h"
#include "core/station/station_clips.h"

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ClipPlayback;
class ClipPlayer;
class ClipRow;
class EmptyState;
class SearchField;
class StationStore;
class ElidedLabel;
class ThemedLabel;

// The Recordings tab: the station's recordings with their transcripts, searched on the station
// 300 ms after the last keystroke (at once for an empty search), each playable from the station
// and listenable live. Leaving the tab stops the sound; closing it also drops its request.
class StationRecordings : public QWidget {
    Q_OBJECT

public:
    StationRecordings(StationStore* store, const PairedStation& station, QWidget* parent = nullptr);
    // The same with a given playback (tests).
    StationRecordings(StationStore* store, const PairedStation& station,
                      std::unique_ptr<ClipPlayback> playback, QWidget* parent = nullptr);
    ~StationRecordings() override;

    const std::optional<StationClips>& clips() const { return m_clips; }
    const std::optional<QString>& problem() const { return m_problem; }
    SearchField* searchField() const { return m_search; }
    const std::vector<ClipRow*>& rows() const { return m_rows; }
    ClipPlayer& player() const { return *m_player; }
    EmptyState* emptyState() const { return m_empty; }
    // Why the last recording started could not play; hidden while there is nothing to say.
    QLabel* playProblem() const { return m_playProblem; }
    // Takes the search text as typed (the field reports every edit here).
    void setQuery(const QString& query);

protected:
    void hideEvent(QHideEvent* event) override;

private:
    void search();
    void updateContent();
    void updateRows();

    StationStore* m_store;
    PairedStation m_station;
    std::optional<StationClips> m_clips;
    std::optional<QString> m_problem;
    QString m_query;
    ClipPlayer* m_player;
    QTimer m_pause;
    QPointer<QObject> m_request;  // the context of the request in flight
    ElidedLabel* m_subtitle = nullptr;
    QLabel* m_playProblem = nullptr;
    SearchField* m_search = nullptr;
    QStackedWidget* m_stack = nullptr;
    QWidget* m_spinner = nullptr;
    EmptyState* m_problemState = nullptr;
    EmptyState* m_empty = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_list = nullptr;
    std::vector<ClipRow*> m_rows;
};

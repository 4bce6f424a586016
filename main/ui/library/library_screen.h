// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>

#include <QSet>
#include <QUuid>
#include <QWidget>

#include "core/library/recording.h"
#include "core/platform/audio_backend.h"
#include "ui/library/library_rules.h"

class EmptyState;
class FloatingNote;
class Library;
class Player;
class QComboBox;
class QListView;
class QMessageBox;
class QStackedWidget;
class RadioEngine;
class RecordingDetail;
class RecordingListModel;
class Card;
class Scroll;
class SplitColumns;
class SearchField;
class ThemedLabel;
class ThumbnailCache;
class Transcriber;
struct AppContext;

// The recordings screen: the library's totals, opening an I/Q file, the search and the filter,
// the list of matching recordings by day, and the detail of the selected one. It owns the player
// the rows and the detail share, so leaving the screen ends playback; the search and filter
// start afresh each time the screen is built. The selection is the library's and outlives it.
class LibraryScreen : public QWidget {
    Q_OBJECT

public:
    struct Services {
        RadioEngine* radio = nullptr;
        Library* library = nullptr;
        Transcriber* transcriber = nullptr;
        std::unique_ptr<AudioBackend> audio;  // null: the default output device
        // Shows a file in the file manager, and opens a folder; empty: the desktop's.
        std::function<void(const QString&)> reveal;
        std::function<void(const QString&)> openFolder;
        // Shows an exported file, saying nothing itself (RecordingDetail::Services).
        std::function<void(const QString& path, std::function<void(bool shown)> done)> revealExport;
    };

    // The list column's narrowest width beside the detail. A row shows its title whole in it,
    // scroll bar and all, for every title the engine gives a recording ("<band> <MHz>"; the
    // widest, "Two-way radio (UHF) 440.000 MHz", measured 223 of the row's 260 fixed points),
    // so the detail gives up width first and below that the columns stack. With the detail's
    // 300 this keeps them side by side from a screen width of 840 (a window of 1100) up.
    static constexpr double kListMinWidth = 524;

    LibraryScreen(const AppContext& context, QWidget* parent = nullptr);
    LibraryScreen(Services services, QWidget* parent = nullptr);
    ~LibraryScreen() override;

    Player* player() const { return m_player; }
    // Why the last ▶ pressed on a row played nothing, said beside it; empty when it played.
    QString playRefusal() const { return m_playRefusal; }
    // The note that says it, under the row's button, and why a playback ended when its sound
    // output stopped; null until one was said.
    FloatingNote* playNote() const { return m_playNote; }
    SearchField* searchField() const { return m_search; }
    QComboBox* filterMenu() const { return m_filter; }
    QListView* listView() const { return m_list; }
    RecordingListModel* model() const { return m_model; }
    RecordingDetail* detail() const { return m_detail; }
    ThumbnailCache* thumbnails() const { return m_thumbnails; }
    QString summaryText() const;
    // What the list shows instead of rows (empty while rows show), and the detail's placeholder.
    QString listEmptyTitle() const;
    bool detailShown() const;
    // The screen's one scroll under the header: the list and, when they stack, the detail whole.
    Scroll* body() const { return m_body; }
    // Whether the detail stands under the list (a screen too narrow for the two side by side).
    bool stacked() const { return m_stacked; }

    void setQuery(const QString& query);
    void setFilter(LibraryRules::Filter filter);
    // Asks before removing the recording; the question stays open until answered.
    QMessageBox* confirmDelete(const Recording& recording);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void build();
    // Side by side the list and the detail each fill their column and scroll in it; stacked, the
    // detail shows whole under a list of a set height and the body scrolls.
    void placeColumns();
    void rebuild();
    void refreshDetail();
    void syncSelection();
    void noteNewItems();
    void playClicked(const QUuid& id, const QPoint& where);
    void sayPlayRefused(const QString& why, const QPoint& where);
    // Under the button of the row whose playback ended (where ■ turned back to ▶), or at the top
    // of the list when that row is out of view.
    void sayPlaybackLost(const QUuid& id, const QString& why);
    FloatingNote* ensurePlayNote();

    Services m_services;
    Player* m_player = nullptr;
    QString m_playRefusal;
    FloatingNote* m_playNote = nullptr;
    ThumbnailCache* m_thumbnails = nullptr;
    ThumbnailCache* m_detailThumbnails = nullptr;
    QString m_query;
    LibraryRules::Filter m_filterValue = LibraryRules::Filter::all;
    QSet<QUuid> m_known;
    QSet<QUuid> m_renderPending;
    bool m_syncing = false;

    ThemedLabel* m_summary = nullptr;
    SearchField* m_search = nullptr;
    QComboBox* m_filter = nullptr;
    QStackedWidget* m_listPages = nullptr;
    QListView* m_list = nullptr;
    EmptyState* m_listEmpty = nullptr;
    RecordingListModel* m_model = nullptr;
    QStackedWidget* m_detailPages = nullptr;
    RecordingDetail* m_detail = nullptr;
    Scroll* m_detailScroll = nullptr;
    QWidget* m_detailWhole = nullptr;  // holds the detail, unscrolled, while stacked
    Card* m_listCard = nullptr;
    Scroll* m_body = nullptr;
    bool m_stacked = false;
    SplitColumns* m_columns = nullptr;
};

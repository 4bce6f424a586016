// SPDX-License-Identifier: MIT
#pragma once

#include <vector>

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "ui/shell/app_context.h"

class CoalescedCall;
class FloatingNote;
class QScrollArea;
class QAbstractButton;
class QLabel;
class QVBoxLayout;
class SidebarRow;
class SidebarStations;

// The window's left column: the screens with their live summaries, the paired stations, the
// band plan (folded by default, remembered in "sidebar.showBands") and the bookmarks. Every text
// is recomputed when a store it reads publishes a change; a burst of changes costs one refresh.
class Sidebar : public QWidget {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 200;
    static constexpr int kIdealWidth = 220;
    static constexpr int kMaxWidth = 280;

    Sidebar(const AppContext& context, QWidget* parent = nullptr);

    // The screen the window shows, which decides the highlighted row.
    void setScreen(const Screen& screen);

    // For tests: the rows as they stand, top to bottom.
    std::vector<SidebarRow*> rows() const;
    SidebarRow* screenRow(Screen::Kind kind) const;
    SidebarStations* stations() const { return m_stations; }
    bool bandsShown() const { return m_showBands; }
    void setBandsShown(bool on);
    // Applies pending changes at once instead of on the next turn of the event loop.
    void refreshNow();
    // Brings the bookmark's row into view with a short note under it.
    void pointOutBookmark(const QUuid& id, const QString& note);
    // The note under a bookmark's row while it shows; empty otherwise.
    QString bookmarkNote() const;

Q_SIGNALS:
    void screenRequested(const Screen& screen);

private:
    void scheduleRefresh();
    void rebuildLists();
    void refreshTexts();
    QLabel* addHeader(QVBoxLayout* layout, const QString& text);

    AppContext m_context;
    Screen m_screen;
    bool m_showBands = false;
    CoalescedCall* m_refresh;
    bool m_listsDirty = true;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPointer<FloatingNote> m_bookmarkNote;
    std::vector<std::pair<Screen::Kind, SidebarRow*>> m_screenRows;
    SidebarStations* m_stations = nullptr;
    QAbstractButton* m_bandsHeader = nullptr;
    QWidget* m_bandsBox = nullptr;
    QWidget* m_savedBox = nullptr;
};

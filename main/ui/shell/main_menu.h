// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QUuid>

#include "ui/shell/app_context.h"

class QAction;
class QMainWindow;
class QMenu;
class Updater;

// The window's menu bar: "Open IQ Recording…" in File; "Check for Updates…", the two guides and
// "About Sondrelix" in Help; the Radio menu that drives the engine from the keyboard; and Ctrl+L,
// which brings the Listen screen forward to type a frequency. Titles that name a state follow the
// engine as it changes.
class MainMenu : public QObject {
    Q_OBJECT

public:
    MainMenu(QMainWindow* window, const AppContext& context, Updater* updater);

    QAction* listenAction() const { return m_listen; }
    QAction* scanAction() const { return m_scan; }
    QAction* recordAction() const { return m_record; }
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }
    QAction* typeFrequencyAction() const { return m_typeFrequency; }
    QAction* aboutAction() const { return m_about; }
    // The window tells which screen it shows now.
    void screenShown(const Screen& screen);

    // The page "Install and Setup Guide" opens.
    static QString installGuideAddress();

Q_SIGNALS:
    // "Bookmark Frequency" found the frequency bookmarked already (in the same mode) and added
    // nothing; `note` says so.
    void alreadyBookmarked(const QUuid& id, const QString& note);

private:
    void refreshTitles();

    QMainWindow* m_window;
    AppContext m_context;
    Updater* m_updater;
    QAction* m_listen = nullptr;
    QAction* m_scan = nullptr;
    QAction* m_record = nullptr;
    QAction* m_checkForUpdates = nullptr;
    QAction* m_typeFrequency = nullptr;
    QAction* m_about = nullptr;
};

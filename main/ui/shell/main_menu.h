// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>

#include "ui/shell/app_context.h"

class QAction;
class QMainWindow;
class QMenu;
class Updater;

// The window's menu bar: "Check for Updates…" and "Open IQ Recording…" in File, the two Help items
// and the Radio menu that drives the engine from the keyboard. Titles that name a state follow the
// engine as it changes.
class MainMenu : public QObject {
    Q_OBJECT

public:
    MainMenu(QMainWindow* window, const AppContext& context, Updater* updater);

    QAction* listenAction() const { return m_listen; }
    QAction* scanAction() const { return m_scan; }
    QAction* recordAction() const { return m_record; }
    QAction* checkForUpdatesAction() const { return m_checkForUpdates; }

    // The page "Install and Setup Guide" opens.
    static QString installGuideAddress();

private:
    void refreshTitles();

    QMainWindow* m_window;
    AppContext m_context;
    Updater* m_updater;
    QAction* m_listen = nullptr;
    QAction* m_scan = nullptr;
    QAction* m_record = nullptr;
    QAction* m_checkForUpdates = nullptr;
};

// Keeps plain and shifted arrow keys with whatever edits text: without it the Radio menu's channel
// steps would take the arrows away from a text field's cursor. Installed once on the application.
class ArrowKeyGuard : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

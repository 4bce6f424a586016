// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>
#include <QPointer>

#include "ui/shell/app_context.h"

class AlertBanner;
class MainMenu;
class QMessageBox;
class QVBoxLayout;
class Sidebar;
class Updater;

// The main window: the sidebar, the detail column showing the selected screen with the alert
// banner above it (the screen moves down while it shows, once the pointer is not over the column)
// and the now-playing bar under it, the settings button and the menus. The screen widget is
// rebuilt on every change of screen, so its own state starts over.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    static constexpr int kMinWidth = 860;
    static constexpr int kMinHeight = 600;

    MainWindow(AppContext context, const Screen& start, Updater* updater = nullptr,
               QWidget* parent = nullptr);

    const Screen& screen() const { return m_screen; }
    QWidget* screenWidget() const { return m_screenWidget; }
    QWidget* detailColumn() const { return m_detail; }
    Sidebar* sidebar() const { return m_sidebar; }
    AlertBanner* banner() const { return m_banner; }
    MainMenu* menus() const { return m_menu; }
    const AppContext& context() const { return m_context; }
    void setScreen(const Screen& screen);
    // Whether starting an activity moves to its screen (on by default). A capture run that was
    // asked for one screen keeps it while its scene plays.
    void setFollowsActivity(bool follows) { m_followsActivity = follows; }
    // Gives the window the size it had when the last one closed (kept in the preferences), as
    // far as the screen allows, and maximises it again if it was; the standard size the first
    // time. Call before showing it.
    void restoreSize();
    // Keeps the window's size for the next start; done on closing.
    void rememberSize() const;
    // The question asked when closing the last window would lose changes a store could not
    // save (Try Again, Quit Anyway, Cancel); null when none is open.
    QMessageBox* unsavedQuestion() const;

Q_SIGNALS:
    void screenChanged();
    // The first time the window is shown.
    void firstShown();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void followActivity();
    bool closingEndsProgram() const;
    void orderTabStops();
    void fitBannerRoom();
    void paintGround();

    AppContext m_context;
    Screen m_screen;
    Sidebar* m_sidebar = nullptr;
    QWidget* m_detail = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    QWidget* m_screenWidget = nullptr;
    QWidget* m_bannerRoom = nullptr;
    AlertBanner* m_banner = nullptr;
    QWidget* m_toolbar = nullptr;
    QWidget* m_bar = nullptr;
    MainMenu* m_menu = nullptr;
    QPointer<QMessageBox> m_unsavedQuestion;
    bool m_quitAnyway = false;
    bool m_shown = false;
    bool m_followsActivity = true;
};

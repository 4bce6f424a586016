// SPDX-License-Identifier: MIT
#pragma once

#include <QMainWindow>

#include "ui/shell/app_context.h"

class QListWidget;
class QVBoxLayout;

// The main window: a sidebar of screens and the detail column showing the selected one.
class MainWindow : public QMainWindow {
    Q_OBJECT

public:
    MainWindow(AppContext context, const Screen& start, QWidget* parent = nullptr);

    const Screen& screen() const { return m_screen; }
    QWidget* screenWidget() const { return m_screenWidget; }
    void setScreen(const Screen& screen);

Q_SIGNALS:
    void screenChanged();

private:
    void followActivity();

    AppContext m_context;
    Screen m_screen;
    QListWidget* m_sidebar = nullptr;
    QVBoxLayout* m_detailLayout = nullptr;
    QWidget* m_screenWidget = nullptr;
};

// SPDX-License-Identifier: MIT
#include "ui/shell/main_window.h"

#include <QListWidget>
#include <QSplitter>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "ui/shell/bottom_bar.h"
#include "ui/shell/screen_factory.h"

namespace {

constexpr Screen::Kind kSidebarKinds[] = {
    Screen::Kind::home,     Screen::Kind::listen,   Screen::Kind::scanner,
    Screen::Kind::aircraft, Screen::Kind::activity, Screen::Kind::transmitters,
    Screen::Kind::library,  Screen::Kind::map,
};

}  // namespace

MainWindow::MainWindow(AppContext context, const Screen& start, QWidget* parent)
    : QMainWindow(parent), m_context(std::move(context)), m_screen(start) {
    setWindowTitle(QStringLiteral("Sondrelix"));
    setMinimumSize(860, 600);
    m_context.show = [this](const Screen& screen) { setScreen(screen); };

    auto* splitter = new QSplitter(this);
    m_sidebar = new QListWidget(splitter);
    for (Screen::Kind kind : kSidebarKinds) {
        m_sidebar->addItem(Screen::of(kind).textForm());
    }
    connect(m_sidebar, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row < int(std::size(kSidebarKinds))) {
            setScreen(Screen::of(kSidebarKinds[row]));
        }
    });
    auto* detail = new QWidget(splitter);
    m_detailLayout = new QVBoxLayout(detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    if (m_context.radio) {
        connect(m_context.radio, &RadioEngine::activityChanged, this, &MainWindow::followActivity);
    }
    m_screenWidget = makeScreen(m_screen, m_context, detail);
    m_detailLayout->addWidget(m_screenWidget, 1);
    if (QWidget* bar = makeNowPlayingBar(m_context, detail)) {
        m_detailLayout->addWidget(bar);
    }
}

void MainWindow::setScreen(const Screen& screen) {
    m_screen = screen;
    // Rebuilt on every change, so a screen's own state starts over.
    QWidget* old = m_screenWidget;
    m_screenWidget = makeScreen(m_screen, m_context, old->parentWidget());
    m_detailLayout->replaceWidget(old, m_screenWidget);
    old->deleteLater();
    Q_EMIT screenChanged();
}

void MainWindow::followActivity() {
    if (const std::optional<Screen> next =
            screenForActivity(m_screen, m_context.radio->activity())) {
        setScreen(*next);
    }
}

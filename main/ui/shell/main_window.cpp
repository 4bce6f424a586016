// SPDX-License-Identifier: MIT
#include "ui/shell/main_window.h"

#include <algorithm>
#include <array>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QEvent>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QScreen>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include "core/engine/radio_engine.h"
#include "core/platform/preference_store.h"
#include "ui/design/audit_frame.h"
#include "ui/design/icons.h"
#include "ui/design/key_guard.h"
#include "ui/design/theme.h"
#include "ui/shell/alert_banner.h"
#include "ui/shell/bottom_bar.h"
#include "ui/shell/main_menu.h"
#include "ui/shell/quit_rules.h"
#include "ui/shell/quit_saving.h"
#include "ui/shell/screen_factory.h"
#include "ui/shell/sheet_hooks.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/window_size_rules.h"

namespace {

Q_LOGGING_CATEGORY(lcQuit, "sondrelix.stores")

}  // namespace

MainWindow::MainWindow(AppContext context, const Screen& start, Updater* updater, QWidget* parent)
    : QMainWindow(parent), m_context(std::move(context)), m_screen(start) {
    setWindowTitle(QStringLiteral("Sondrelix"));
    setMinimumSize(kMinWidth, kMinHeight);
    m_context.show = [this](const Screen& screen) { setScreen(screen); };

    auto* root = new QWidget(this);
    root->setObjectName(QStringLiteral("windowRoot"));
    auto* rootLayout = new QVBoxLayout(root);
    rootLayout->setContentsMargins(0, 0, 0, 0);
    auto* splitter = new QSplitter(root);
    splitter->setChildrenCollapsible(false);
    splitter->setHandleWidth(1);
    rootLayout->addWidget(splitter);

    m_sidebar = new Sidebar(m_context, splitter);
    m_sidebar->setAutoFillBackground(true);
    connect(m_sidebar, &Sidebar::screenRequested, this, &MainWindow::setScreen);

    m_detail = new QWidget(splitter);
    m_detailLayout = new QVBoxLayout(m_detail);
    m_detailLayout->setContentsMargins(0, 0, 0, 0);
    m_detailLayout->setSpacing(0);
    m_detail->installEventFilter(this);
    auditFrame(m_detail, QStringLiteral("detail"));
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({Sidebar::kIdealWidth, 1000});
    setCentralWidget(root);
    auditFrame(root, QStringLiteral("window"));

    auto* toolbar = new QToolBar(QStringLiteral("Window"), this);
    toolbar->setMovable(false);
    toolbar->setFloatable(false);
    toolbar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* spacer = new QWidget(toolbar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    toolbar->addWidget(spacer);
    QAction* settings = toolbar->addAction(Icons::icon(u"gearshape"), QStringLiteral("Settings"));
    settings->setToolTip(QStringLiteral("Settings"));
    connect(settings, &QAction::triggered, this, [this] { openSettingsSheet(this, m_context); });
    addToolBar(Qt::TopToolBarArea, toolbar);
    m_toolbar = toolbar;

    m_menu = new MainMenu(this, m_context, updater);
    connect(m_menu, &MainMenu::alreadyBookmarked, m_sidebar, &Sidebar::pointOutBookmark);
    KeyGuard::install();

    if (m_context.radio) {
        connect(m_context.radio, &RadioEngine::activityChanged, this, &MainWindow::followActivity);
    }
    // The room the alert banner takes while it shows, so it never covers a screen's header (but
    // while the pointer is over the column, see fitBannerRoom).
    m_bannerRoom = new QWidget(m_detail);
    m_bannerRoom->setFixedHeight(0);
    m_detailLayout->addWidget(m_bannerRoom, 0);
    m_screenWidget = auditFrame(makeScreen(m_screen, m_context, m_detail), QStringLiteral("screen"),
                                m_screen.textForm());
    m_detailLayout->addWidget(m_screenWidget, 1);
    m_bar = makeNowPlayingBar(m_context, m_detail);
    if (m_bar != nullptr) {
        // A strip across the whole column, its hairline from edge to edge.
        m_detailLayout->addWidget(m_bar, 0);
    }
    m_banner = new AlertBanner(m_context.radio, m_context.activityLog, m_detail);
    connect(m_banner, &AlertBanner::roomChanged, this, &MainWindow::fitBannerRoom);
    fitBannerRoom();
    m_sidebar->setScreen(m_screen);
    m_menu->screenShown(m_screen);
    connect(ThemeNotifier::instance(), &ThemeNotifier::changed, this, &MainWindow::paintGround);
    paintGround();
}

void MainWindow::setScreen(const Screen& screen) {
    m_screen = screen;
    // Rebuilt on every change, so a screen's own state starts over.
    QWidget* old = m_screenWidget;
    m_screenWidget = auditFrame(makeScreen(m_screen, m_context, m_detail), QStringLiteral("screen"),
                                m_screen.textForm());
    // The layout hands back the old widget's item, which is the caller's to delete.
    delete m_detailLayout->replaceWidget(old, m_screenWidget);
    old->hide();
    old->deleteLater();
    m_screenWidget->show();
    m_banner->raise();
    m_sidebar->setScreen(m_screen);
    m_menu->screenShown(m_screen);
    Q_EMIT screenChanged();
}

namespace {

constexpr std::string_view kWidthKey = "window.width";
constexpr std::string_view kHeightKey = "window.height";
constexpr std::string_view kMaximizedKey = "window.maximized";

}  // namespace

void MainWindow::restoreSize() {
    const PreferenceStore& preferences = PreferenceStore::shared();
    const std::optional<QSize> saved =
        WindowSize::fromSaved(preferences.intValue(kWidthKey), preferences.intValue(kHeightKey));
    const QScreen* shown = QWidget::screen();
    const QSize available = shown != nullptr ? shown->availableGeometry().size() : QSize();
    resize(WindowSize::opening(saved, available, minimumSize()));
    if (saved && preferences.boolValue(kMaximizedKey).value_or(false)) {
        setWindowState(windowState() | Qt::WindowMaximized);
    }
}

void MainWindow::rememberSize() const {
    // A maximised window keeps the size it goes back to.
    const bool maximized = isMaximized() || isFullScreen();
    const QSize size = maximized ? normalGeometry().size() : this->size();
    if (size.isEmpty()) {
        return;
    }
    PreferenceStore::shared().setValues({
        {std::string(kWidthKey),     size.width() },
        {std::string(kHeightKey),    size.height()},
        {std::string(kMaximizedKey), maximized    },
    });
}

QMessageBox* MainWindow::unsavedQuestion() const {
    return m_unsavedQuestion.data();
}

bool MainWindow::closingEndsProgram() const {
    if (!QApplication::quitOnLastWindowClosed()) {
        return false;
    }
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), [this](const QWidget* widget) {
        return widget != this && qobject_cast<const MainWindow*>(widget) != nullptr
               && widget->isVisible();
    });
}

void MainWindow::closeEvent(QCloseEvent* event) {
    rememberSize();
    if (m_unsavedQuestion) {
        // Already asked: the answer decides.
        event->ignore();
        m_unsavedQuestion->raise();
        return;
    }
    if (!m_quitAnyway && closingEndsProgram()) {
        // A change a store could not save (a full disk) is written again now; whatever still
        // fails is asked about, never dropped unseen.
        const std::vector<StoreProblems::Report> unsaved = QuitSaving::saveBeforeQuit(m_context);
        if (!unsaved.empty()) {
            event->ignore();
            m_unsavedQuestion = askToConfirmOrRetry(
                this, QuitRules::unsavedQuestion(unsaved),
                QString::fromLatin1(QuitRules::kTryAgain),
                [this] {
                    m_unsavedQuestion = nullptr;
                    QTimer::singleShot(0, this, &QWidget::close);
                },
                [this, unsaved] {
                    m_unsavedQuestion = nullptr;
                    for (const StoreProblems::Report& report : unsaved) {
                        qCWarning(lcQuit).noquote()
                            << "quit without saving" << report.path << "-" << report.reason;
                    }
                    m_quitAnyway = true;
                    QTimer::singleShot(0, this, &QWidget::close);
                },
                this);
            // Answered (Cancel too): the next close asks afresh.
            connect(m_unsavedQuestion, &QDialog::finished, this,
                    [this] { m_unsavedQuestion = nullptr; });
            return;
        }
    }
    QMainWindow::closeEvent(event);
}

void MainWindow::followActivity() {
    if (!m_followsActivity) {
        return;
    }
    if (const std::optional<Screen> next =
            screenForActivity(m_screen, m_context.radio->activity())) {
        if (!(*next == m_screen)) {
            setScreen(*next);
        }
    }
}

void MainWindow::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!m_shown) {
        m_shown = true;
        Q_EMIT firstShown();
    }
}

bool MainWindow::focusNextPrevChild(bool next) {
    orderTabStops();
    return QMainWindow::focusNextPrevChild(next);
}

// Tab walks the window as it reads: the toolbar, the sidebar, the alert banner, the screen, then
// the now-playing bar. Qt appends each widget to the focus chain when it is made, so a screen
// built after the bar (every screen but the first) would come last, and so would rows added to
// the sidebar later; the chain is put in order again before each move.
void MainWindow::orderTabStops() {
    const QWidget* const regions[] = {m_toolbar, m_sidebar, m_banner, m_screenWidget, m_bar};
    constexpr std::size_t kRegions = std::size(regions);
    std::array<QList<QWidget*>, kRegions> stops;
    // A widget whose focus proxy is a child of its own moves with that child block.
    const auto insideCompound = [](const QWidget* w, const QWidget* region) {
        for (const QWidget* p = w->parentWidget(); p != nullptr && p != region;
             p = p->parentWidget()) {
            if (const QWidget* proxy = p->focusProxy(); proxy && p->isAncestorOf(proxy)) {
                return true;
            }
        }
        return false;
    };
    for (QWidget* w = nextInFocusChain(); w != this; w = w->nextInFocusChain()) {
        if (w->focusPolicy() == Qt::NoFocus) {
            continue;
        }
        for (std::size_t i = 0; i < kRegions; ++i) {
            if (regions[i] != nullptr && (regions[i] == w || regions[i]->isAncestorOf(w))) {
                if (!insideCompound(w, regions[i])) {
                    stops[i].append(w);
                }
                break;
            }
        }
    }
    // The sidebar rebuilds its station, band and bookmark rows as they change, each time at the
    // end of the chain: there the rows go by where they stand, top to bottom.
    QList<QWidget*>& side = stops[1];
    std::stable_sort(side.begin(), side.end(), [this](const QWidget* a, const QWidget* b) {
        return a->mapTo(m_sidebar, QPoint(0, 0)).y() < b->mapTo(m_sidebar, QPoint(0, 0)).y();
    });
    QWidget* previous = nullptr;
    for (const QList<QWidget*>& region : stops) {
        for (QWidget* w : region) {
            if (previous != nullptr) {
                QWidget::setTabOrder(previous, w);
            }
            previous = w;
        }
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_detail && event->type() == QEvent::Resize && m_banner) {
        m_banner->place();
    }
    if (watched == m_detail && event->type() == QEvent::Leave && m_banner) {
        fitBannerRoom();
    }
    return QMainWindow::eventFilter(watched, event);
}

// The screen moves by the banner's room, down as it comes and up as it goes, but never under the
// pointer: a click aimed at the page would land on whatever moved in under it. While the pointer
// is over the detail column the banner lies over the top of the screen instead, and the screen
// takes its place once the pointer has left.
void MainWindow::fitBannerRoom() {
    if (m_detail->underMouse()) {
        return;
    }
    m_bannerRoom->setFixedHeight(m_banner->room());
}

// The window's ground is the theme's ink; the sidebar sits on its own flat ground.
void MainWindow::paintGround() {
    const Theme& theme = themeFor(this);
    QPalette ground = palette();
    ground.setColor(QPalette::Window, theme.ink);
    centralWidget()->setAutoFillBackground(true);
    centralWidget()->setPalette(ground);
    QPalette side = m_sidebar->palette();
    side.setColor(QPalette::Window, theme.sidebar);
    m_sidebar->setPalette(side);
}

// SPDX-License-Identifier: MIT
#include "ui/shell/main_menu.h"

#include <QAction>
#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenuBar>
#include <QUrl>

#include "core/engine/radio_engine.h"
#include "core/radio/bookmark_store.h"
#include "ui/design/edit_frequency_notice.h"
#include "ui/shell/about_sheet.h"
#include "ui/shell/menu_rules.h"
#include "ui/shell/sheet_hooks.h"
#include "ui/shell/updater.h"

// Builds the menu bar once, then keeps its changing titles in step with the engine. The context is
// copied, so its show callback must be set before this runs, as MainWindow does. Entries act
// through the engine, bookmark store, updater and sheets, and those that use a pointer which may
// be null check it when clicked and do nothing without it. Engine and updater signals all lead to
// refreshTitles, while the window reports screen changes through screenShown, which decides who
// owns Ctrl+L.
MainMenu::MainMenu(QMainWindow* window, const AppContext& context, Updater* updater)
    : QObject(window), m_window(window), m_context(context), m_updater(updater) {
    QMenuBar* bar = window->menuBar();
    RadioEngine* radio = m_context.radio;

    QMenu* file = bar->addMenu(QStringLiteral("&File"));
    QAction* open = file->addAction(QStringLiteral("Open IQ Recording…"));
    open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    connect(open, &QAction::triggered, this, [this] { openIQRecording(m_window, m_context); });
    file->addSeparator();
    QAction* quit = file->addAction(QStringLiteral("Quit Sondrelix"));
    quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    quit->setMenuRole(QAction::QuitRole);
    // Closing the windows, rather than quitting outright, sends each one through its closeEvent,
    // where MainWindow saves its size and can refuse while changes remain unsaved.
    connect(quit, &QAction::triggered, qApp, &QApplication::closeAllWindows);

    QMenu* menu = bar->addMenu(QStringLiteral("&Radio"));
    // Returns the action so that the three entries whose titles change can be kept; the others are
    // dropped here and live on in the menu.
    const auto add = [&](const QString& title, QKeySequence keys, auto action) {
        QAction* item = menu->addAction(title);
        item->setShortcut(keys);
        item->setShortcutContext(Qt::WindowShortcut);
        connect(item, &QAction::triggered, this, action);
        return item;
    };
    // The title stays empty until refreshTitles runs at the end of the constructor.
    m_listen = add(QString(), QKeySequence(Qt::CTRL | Qt::Key_R), [radio] {
        if (radio) {
            radio->toggle();
        }
    });
    menu->addSeparator();
    const struct {
        const char* title;
        QKeySequence keys;
        int channels;
    } kSteps[] = {
        {"Next Channel",          QKeySequence(Qt::Key_Right),             1  },
        {"Previous Channel",      QKeySequence(Qt::Key_Left),              -1 },
        {"Jump 10 Channels Up",   QKeySequence(Qt::SHIFT | Qt::Key_Right), 10 },
        {"Jump 10 Channels Down", QKeySequence(Qt::SHIFT | Qt::Key_Left),  -10},
    };
    for (const auto& step : kSteps) {
        // Copied because the handler outlives this local table; a negative count steps down, so
        // "Jump 10 Channels Down" calls step(-10).
        const int channels = step.channels;
        add(QString::fromLatin1(step.title), step.keys, [radio, channels] {
            if (radio) {
                radio->step(channels);
            }
        });
    }
    menu->addSeparator();
    m_scan = add(QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S), [radio] {
        if (radio) {
            radio->toggleScan();
        }
    });
    m_record = add(QString(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R), [radio] {
        if (radio) {
            radio->toggleAudioRecording();
        }
    });
    menu->addSeparator();
    int position = 0;
    for (DemodMode mode : DemodMode::allCases()) {
        // Counting starts at 1, so the first mode gets Ctrl+1 and the second Ctrl+2; the scheme
        // has single digit keys for nine modes at most.
        ++position;
        add(mode.friendlyName(), QKeySequence(QStringLiteral("Ctrl+%1").arg(position)),
            [radio, mode] {
                if (radio) {
                    radio->setMode(mode);
                }
            });
    }
    menu->addSeparator();
    add(QStringLiteral("Bookmark Frequency"), QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
        RadioEngine* engine = m_context.radio;
        if (!engine || !m_context.bookmarks) {
            return;
        }
        // Read once, so the lookup, the note and the new bookmark's name all speak of the same
        // frequency even if the radio is retuned later.
        const double frequency = engine->frequency();
        if (const std::optional<Bookmark> held =
                m_context.bookmarks->bookmarkAt(frequency, engine->mode())) {
            // The id lets the receiver find the existing entry: MainWindow passes this signal to
            // the sidebar's pointOutBookmark.
            Q_EMIT alreadyBookmarked(held->id, MenuText::alreadyBookmarked(frequency));
            return;
        }
        m_context.bookmarks->add(MenuText::bookmarkName(frequency), frequency, engine->mode(),
                                 engine->bandwidth());
    });

    // Ctrl+L on any other screen brings the Listen screen forward and opens its typed entry; on
    // the Listen screen that screen's own shortcut does it (see screenShown).
    m_typeFrequency = new QAction(QStringLiteral("Type a Frequency"), window);
    m_typeFrequency->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_L));
    m_typeFrequency->setShortcutContext(Qt::WindowShortcut);
    // The action sits in no menu, so its shortcut works only because the window itself holds it.
    window->addAction(m_typeFrequency);
    connect(m_typeFrequency, &QAction::triggered, this, [this] {
        if (m_context.show) {
            // Must come before the notice: MainWindow's callback builds the Listen screen before
            // it returns, so the screen exists when the notice is posted.
            m_context.show(Screen::of(Screen::Kind::listen));
        }
        EditFrequencyNotice::post();
    });

    QMenu* help = bar->addMenu(QStringLiteral("&Help"));
    m_checkForUpdates = help->addAction(QStringLiteral("Check for Updates…"));
    connect(m_checkForUpdates, &QAction::triggered, this, [this] {
        if (m_updater) {
            m_updater->check(m_window);
        }
    });
    help->addSeparator();
    connect(help->addAction(QStringLiteral("Getting Started")), &QAction::triggered, this,
            [this] { openFirstRunGuide(m_window, m_context); });
    QAction* guide = help->addAction(QStringLiteral("Install and Setup Guide"));
    // Settled once here, since the address is fixed at build time; without one the entry stays
    // visible but greyed out.
    guide->setEnabled(!installGuideAddress().isEmpty());
    connect(guide, &QAction::triggered, this,
            [] { QDesktopServices::openUrl(QUrl(installGuideAddress())); });
    // This platform has no application menu: About closes the Help menu, as desktops expect.
    help->addSeparator();
    m_about = help->addAction(QStringLiteral("About Sondrelix"));
    m_about->setMenuRole(QAction::AboutRole);
    connect(m_about, &QAction::triggered, this, [this] {
        // On the heap because open() returns at once, and a local sheet would be destroyed before
        // anyone saw it.
        auto* sheet = new AboutSheet(m_window);
        sheet->setWindowModality(Qt::WindowModal);
        sheet->open();
    });

    if (radio) {
        connect(radio, &RadioEngine::activityChanged, this, &MainMenu::refreshTitles);
        // Recording has its own signal because the Record title depends on recordingAudio(), not
        // on the activity.
        connect(radio, &RadioEngine::recordingAudioChanged, this, &MainMenu::refreshTitles);
    }
    if (m_updater) {
        connect(m_updater, &Updater::canCheckChanged, this, &MainMenu::refreshTitles);
    }
    // Has to follow the creation of every action it touches, as refreshTitles uses them unchecked.
    refreshTitles();
}

// MainWindow calls this at the end of its constructor and after each change of screen.
void MainMenu::screenShown(const Screen& screen) {
    // Two enabled shortcuts on one key would both stay silent.
    m_typeFrequency->setEnabled(screen.kind != Screen::Kind::listen);
}

QString MainMenu::installGuideAddress() {
    const QString site = QStringLiteral(SONDRELIX_WEBSITE);
    if (site.isEmpty()) {
        return {};
    }
    // The configured site should end without a slash, or the address gets two in a row.
    return site + QStringLiteral("/sondrelix/install/");
}

void MainMenu::refreshTitles() {
    RadioEngine* radio = m_context.radio;
    // Without an engine the titles read as at rest: "Listen", "Start Scan" and "Record".
    const Activity activity = radio ? radio->activity() : Activity::idle;
    m_listen->setText(MenuText::listenItem(activity));
    m_scan->setText(MenuText::scanItem(activity));
    m_record->setText(MenuText::recordItem(radio && radio->recordingAudio()));
    m_checkForUpdates->setEnabled(m_updater && m_updater->canCheck());
}

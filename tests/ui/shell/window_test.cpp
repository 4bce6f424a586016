// SPDX-License-Identifier: MIT
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWindow>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/engine/engine_capture.h"
#include "core/library/library.h"
#include "core/library/library_file.h"
#include "core/library/recording.h"
#include "core/platform/app_paths.h"
#include "core/platform/preference_store.h"
#include "core/radio/bookmark_store.h"
#include "core/radio/radio_settings.h"
#include "core/scanner/activity_log.h"
#include "msi_emulator.h"
#include "radio_engine_test_access.h"
#include "shell_fixture.h"
#include "ui/design/audit_scan.h"
#include "ui/design/buttons.h"
#include "ui/design/design_system.h"
#include "ui/design/hero_frequency.h"
#include "ui/design/labels.h"
#include "ui/design/recording_dot.h"
#include "ui/design/screen_header.h"
#include "ui/design/tokens.h"
#include "ui/design/type_scale.h"
#include "ui/listen/listen_dock.h"
#include "ui/listen/listen_hero.h"
#include "ui/listen/listen_screen.h"
#include "ui/settings/first_run_guide.h"
#include "ui/settings/settings_sheet.h"
#include "ui/shell/about_sheet.h"
#include "ui/shell/alert_banner.h"
#include "ui/shell/main_menu.h"
#include "ui/shell/main_window.h"
#include "ui/shell/now_playing_bar.h"
#include "ui/shell/sidebar.h"
#include "ui/shell/sidebar_row.h"
#include "ui/shell/sidebar_rules.h"
#include "ui/shell/sidebar_stations.h"
#include "ui/shell/single_instance.h"
#include "ui/shell/updater.h"
#include "ui/station/add_station_sheet.h"
#include "ui/station/station_screen.h"

namespace {

class ShellWindow : public ::testing::Test {
protected:
    void SetUp() override {
        app = makeShellApp();
        window = app->openWindow(Screen::of(Screen::Kind::home));
        window->resize(1100, 720);
        window->show();
        window->activateWindow();
        QApplication::setActiveWindow(window);
        spinUntil([&] { return window->isActiveWindow(); }, 1000);
    }
    void TearDown() override {
        delete window.data();
        app.reset();
    }

    RadioEngine& radio() { return app->radio(); }

    std::unique_ptr<SondrelixApp> app;
    // Quitting closes the window, which deletes itself.
    QPointer<MainWindow> window;
};

TEST_F(ShellWindow, KeyboardReachesTheEngine) {
    radio().setMode(DemodMode::wfm);
    radio().setFrequency(98.5e6);
    const double step = radio().channelStep();
    struct Row {
        const char* name;
        int key;
        Qt::KeyboardModifiers mods;
        double frequency;
    };
    const Row rows[] = {
        {"right",       Qt::Key_Right, Qt::NoModifier,    98.5e6 + step     },
        {"left",        Qt::Key_Left,  Qt::NoModifier,    98.5e6            },
        {"shift right", Qt::Key_Right, Qt::ShiftModifier, 98.5e6 + 10 * step},
        {"shift left",  Qt::Key_Left,  Qt::ShiftModifier, 98.5e6            },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTest::keyClick(window, Qt::Key(row.key), row.mods);
        EXPECT_DOUBLE_EQ(radio().frequency(), row.frequency);
    }

    const DemodMode modes[] = {DemodMode::wfm, DemodMode::nfm, DemodMode::am, DemodMode::usb,
                               DemodMode::lsb};
    for (int digit = 5; digit >= 1; --digit) {
        SCOPED_TRACE(digit);
        QTest::keyClick(window, Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
        EXPECT_EQ(radio().mode(), modes[digit - 1]);
    }

    app->context().bookmarks->setItems({});
    // Ctrl+D at a frequency: a bookmark named after it. Again at the same frequency and mode:
    // nothing more, and the window says it is bookmarked already, under its row. In another mode:
    // a second bookmark.
    radio().setFrequency(7'100'000);
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
    EXPECT_EQ(window->sidebar()->bookmarkNote(), QString());
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
    const QList<Bookmark>& saved = app->context().bookmarks->items();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved[0].name, QStringLiteral("7.100 MHz"));
    EXPECT_EQ(saved[0].mode, radio().mode());
    EXPECT_EQ(window->sidebar()->bookmarkNote(), QStringLiteral("7.100 MHz is already bookmarked"));
    const DemodMode first = radio().mode();
    radio().setMode(first == DemodMode::lsb ? DemodMode::usb : DemodMode::lsb);
    radio().setFrequency(7'100'000);
    QTest::keyClick(window, Qt::Key_D, Qt::ControlModifier);
    ASSERT_EQ(saved.size(), 2);
    EXPECT_EQ(saved[0].name, saved[1].name);
    EXPECT_NE(saved[0].mode, saved[1].mode);

    // Ctrl+R asks the engine to listen; with no receiver it says so in its status.
    QSignalSpy status(&radio(), &RadioEngine::statusChanged);
    QTest::keyClick(window, Qt::Key_R, Qt::ControlModifier);
    EXPECT_GE(status.count(), 1);
}

// Keys and clicks go to the window, as a window system delivers them: the focus, the shortcut map
// and the key guard all take part.
class ShellWindowKeys : public ShellWindow {
protected:
    void SetUp() override {
        msiemu::reset();
        receiver = msiemu::addDevice({});
        ShellWindow::SetUp();
        radio().refreshDevices();
        ASSERT_FALSE(radio().devices().empty());
    }
    void TearDown() override {
        radio().stop();
        ShellWindow::TearDown();
        msiemu::reset();
    }
    void click(QWidget* w) {
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          w->mapTo(window, w->rect().center()));
        QCoreApplication::processEvents();
    }
    void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QTest::keyClick(window->windowHandle(), k, mods);
        QCoreApplication::processEvents();
    }
    ListenScreen* listen() { return qobject_cast<ListenScreen*>(window->screenWidget()); }
    bool listening() { return radio().activity() == Activity::listening; }
    int receiver = 0;
};

TEST_F(ShellWindowKeys, SpaceAndCtrlLWorkWhereverTheFocusIs) {
    // The usual way there: a click on the sidebar row, which keeps the focus.
    SidebarRow* row = window->sidebar()->screenRow(Screen::Kind::listen);
    click(row);
    ASSERT_NE(listen(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), row);
    key(Qt::Key_Space);
    EXPECT_TRUE(listening());
    EXPECT_EQ(window->screen(), Screen::of(Screen::Kind::listen));
    key(Qt::Key_Space);
    EXPECT_FALSE(listening());

    // Ctrl+L opens typed entry; a space typed there is text, not the power key.
    key(Qt::Key_L, Qt::ControlModifier);
    HeroFrequency* frequency = listen()->hero()->frequency();
    ASSERT_TRUE(frequency->isEditing());
    EXPECT_EQ(QApplication::focusWidget(), frequency->field());
    frequency->field()->clear();
    key(Qt::Key_1);
    key(Qt::Key_Space);
    EXPECT_EQ(frequency->field()->text(), QStringLiteral("1 "));
    EXPECT_FALSE(listening());
    key(Qt::Key_Escape);

    // Ctrl+R from another screen brings Listen forward; the space bar then stops.
    click(window->sidebar()->screenRow(Screen::Kind::home));
    key(Qt::Key_R, Qt::ControlModifier);
    ASSERT_TRUE(listening());
    ASSERT_NE(listen(), nullptr);
    key(Qt::Key_Space);
    EXPECT_FALSE(listening());

    // Ctrl+L from another screen brings Listen forward with its entry open.
    click(window->sidebar()->screenRow(Screen::Kind::activity));
    ASSERT_EQ(listen(), nullptr);
    key(Qt::Key_L, Qt::ControlModifier);
    ASSERT_NE(listen(), nullptr);
    EXPECT_TRUE(listen()->hero()->frequency()->isEditing());
    EXPECT_EQ(QApplication::focusWidget(), listen()->hero()->frequency()->field());
    key(Qt::Key_Escape);
    // Elsewhere the space bar is nothing.
    click(window->sidebar()->screenRow(Screen::Kind::activity));
    key(Qt::Key_Space);
    EXPECT_FALSE(listening());
}

// A control the keyboard moved to keeps the space bar: Tab to the dock's star, and Space saves a
// bookmark instead of starting to listen. A click on the same button does not keep it.
TEST_F(ShellWindowKeys, AControlReachedByTabKeepsTheSpaceBar) {
    app->context().bookmarks->setItems({});
    click(window->sidebar()->screenRow(Screen::Kind::listen));
    ASSERT_NE(listen(), nullptr);
    RoundIconButton* star = nullptr;
    for (auto* b : listen()->dock()->findChildren<RoundIconButton*>()) {
        if (b->isVisible() && b->toolTip() == QStringLiteral("Save this frequency")) {
            star = b;
        }
    }
    ASSERT_NE(star, nullptr);
    for (int i = 0; i < 200 && QApplication::focusWidget() != star; ++i) {
        key(Qt::Key_Tab);
    }
    ASSERT_EQ(QApplication::focusWidget(), star);
    key(Qt::Key_Space);
    EXPECT_EQ(app->context().bookmarks->items().size(), 1);
    EXPECT_FALSE(listening());

    click(star);
    EXPECT_EQ(app->context().bookmarks->items().size(), 2);
    key(Qt::Key_Space);
    EXPECT_EQ(app->context().bookmarks->items().size(), 2);
    EXPECT_TRUE(listening());
}

// Tab goes from the sidebar through every control of the shown screen, in reading order, and
// then on to the now-playing bar, also on a screen built after the window.
TEST_F(ShellWindowKeys, TabWalksTheSidebarTheScreenThenTheBar) {
    click(window->sidebar()->screenRow(Screen::Kind::listen));
    ASSERT_NE(listen(), nullptr);
    ListenHero* hero = listen()->hero();
    QWidget* bar = window->findChild<NowPlayingBar*>();
    ASSERT_NE(bar, nullptr);
    enum Region { sidebar, screen, nowPlaying, other };
    const auto regionOf = [&](QWidget* w) {
        if (window->sidebar()->isAncestorOf(w)) {
            return sidebar;
        }
        if (listen()->isAncestorOf(w)) {
            return screen;
        }
        if (bar->isAncestorOf(w)) {
            return nowPlaying;
        }
        return other;
    };
    QList<QWidget*> visited;
    QList<Region> regions;
    for (int i = 0; i < 200; ++i) {
        key(Qt::Key_Tab);
        QWidget* w = QApplication::focusWidget();
        ASSERT_NE(w, nullptr);
        if (visited.contains(w)) {
            break;
        }
        visited << w;
        regions << regionOf(w);
    }
    // Regions come in the window's order, each once.
    QList<Region> order;
    for (Region r : regions) {
        if (order.isEmpty() || order.back() != r) {
            order << r;
        }
    }
    const QList<Region> expected = {sidebar, screen, nowPlaying};
    EXPECT_TRUE(std::search(order.begin(), order.end(), expected.begin(), expected.end())
                != order.end());
    EXPECT_EQ(order.count(screen), 1);

    // Every control of the screen that takes Tab is reached, and the hero reads left to right.
    QList<QWidget*> onScreen;
    for (QWidget* w : visited) {
        if (regionOf(w) == screen) {
            onScreen << w;
        }
    }
    for (QWidget* w : listen()->findChildren<QWidget*>()) {
        if (w->isVisible() && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus)
            && w->focusProxy() == nullptr) {
            SCOPED_TRACE(w->metaObject()->className());
            EXPECT_TRUE(onScreen.contains(w));
        }
    }
    ASSERT_GE(onScreen.size(), 6);
    EXPECT_EQ(onScreen[0]->toolTip(), QStringLiteral("Previous channel"));
    EXPECT_EQ(onScreen[1], hero->frequency());
    EXPECT_EQ(onScreen[2]->toolTip(), QStringLiteral("Next channel"));
    EXPECT_EQ(onScreen[3]->toolTip(), QStringLiteral("Type a frequency (Ctrl+L)"));
    EXPECT_EQ(onScreen[4], hero->modeBadge());
    EXPECT_EQ(onScreen[5], hero->powerButton());
    // The dock, at the bottom, comes last.
    EXPECT_TRUE(listen()->dock()->isAncestorOf(onScreen.back()));
}

// In each of its four layouts the now-playing bar is a strip across the whole bottom of the
// detail column, with its hairline from edge to edge, under the screen and never over it.
TEST_F(ShellWindowKeys, NowPlayingBarSpansTheColumnInEveryLayout) {
    auto* bar = window->findChild<NowPlayingBar*>();
    ASSERT_NE(bar, nullptr);
    QWidget* detail = window->detailColumn();
    struct Row {
        const char* name;
        std::function<void()> start;
        Activity activity;
    };
    const Row rows[] = {
        {"idle",      [] {},                            Activity::idle     },
        {"listening", [&] { radio().listen(); },        Activity::listening},
        {"scanning",  [&] { radio().startScan(); },     Activity::scanning },
        {"aircraft",  [&] { radio().startAircraft(); }, Activity::tracking },
    };
    for (const QSize size :
         {QSize(1100, 720), QSize(MainWindow::kMinWidth, MainWindow::kMinHeight)}) {
        window->resize(size);
        for (const Row& row : rows) {
            SCOPED_TRACE(row.name);
            row.start();
            ASSERT_TRUE(spinUntil([&] { return radio().activity() == row.activity; }));
            QCoreApplication::processEvents();
            EXPECT_EQ(bar->layoutActivity(), row.activity);
            EXPECT_EQ(bar->geometry(),
                      QRect(0, detail->height() - bar->height(), detail->width(), bar->height()));
            const QRect screen = window->screenWidget()->geometry();
            EXPECT_EQ(screen.bottom() + 1, bar->y());
            // The hairline along the top runs from the left edge to the right one.
            const QImage look = bar->grab().toImage();
            for (const int x : {0, look.width() / 2, look.width() - 1}) {
                SCOPED_TRACE(x);
                EXPECT_NE(look.pixelColor(x, 0), look.pixelColor(x, 4));
            }
            radio().stop();
            ASSERT_TRUE(spinUntil([&] { return radio().activity() == Activity::idle; }));
        }
    }
}

// A receiver that lost samples on a loaded machine: the note of it in the bar takes the room
// that is left and never cuts what the bar says about the station or the scan. At the smallest
// window with the sidebar shown, the station's name and its band once lost all but 38 px.
TEST_F(ShellWindowKeys, NowPlayingBarKeepsItsTextsWholeBesideDroppedSamples) {
    auto* bar = window->findChild<NowPlayingBar*>();
    ASSERT_NE(bar, nullptr);
    const RadioEngineTestAccess engine(radio());
    std::vector<ActiveSignal> signals(12);
    for (size_t i = 0; i < signals.size(); ++i) {
        signals[i].frequency = 136e6 + 25e3 * static_cast<double>(i);
        signals[i].bandwidth = 12500;
        signals[i].hits = 3;
    }
    RDSInfo rds;
    rds.stationName = QStringLiteral("SKYLARK");
    struct Row {
        const char* name;
        QSize size;
        std::function<void()> start;
        Activity activity;
        std::function<void()> show;
        QStringList whole;
    };
    const Row rows[] = {
        {"listening at the smallest size",
         QSize(MainWindow::kMinWidth, MainWindow::kMinHeight),
         [&] {
             radio().setMode(DemodMode::wfm);
             radio().setFrequency(104.9e6);
             radio().listen();
         },                            Activity::listening,
         [&] { engine.showRds(rds); },
         {QStringLiteral("104.9 MHz"), QStringLiteral("SKYLARK"),
          QStringLiteral("FM Radio · Wide FM")}                             },
        {"scanning",
         QSize(1100,                  720),
         [&] { radio().startScan(); },
         Activity::scanning,
         [&] { engine.showScanProgress(signals, 13, 138.8e6); },
         {QStringLiteral("12 signals found · sweep 14 · now at 138.8 MHz")}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        window->resize(row.size);
        ASSERT_TRUE(window->sidebar()->isVisible());
        row.start();
        ASSERT_TRUE(spinUntil([&] { return radio().activity() == row.activity; }));
        // A long run on a loaded machine: 400000 blocks of 252 pairs go missing once the stream
        // runs in step.
        ASSERT_TRUE(spinUntil([&] { return radio().stats().samples > 100'000; }, 20000));
        msiemu::skipBlocks(receiver, 400'000);
        ASSERT_TRUE(spinUntil([&] { return radio().stats().samples_lost >= 100'800'000; }, 20000));
        // Only layout from here on: no poll or scan update replaces what is shown.
        row.show();
        // A layout request travels one widget up per round.
        for (int round = 0; round < 10; ++round) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        }
        const QStringList texts = bar->texts();
        for (const QString& text : row.whole) {
            EXPECT_TRUE(texts.contains(text)) << text.toStdString();
        }
        // The note is there, with the whole count at hand.
        const QString count = QString::number(radio().stats().samples_lost);
        const QLabel* note = nullptr;
        for (const QLabel* l : bar->findChildren<QLabel*>()) {
            if (l->isVisibleTo(bar) && l->text().contains(QStringLiteral("dropped"))) {
                note = l;
            }
        }
        ASSERT_NE(note, nullptr);
        EXPECT_TRUE(note->text().contains(count) || note->toolTip().contains(count))
            << note->text().toStdString();
        // Every text shows whole, inside the bar.
        for (const QLabel* l : bar->findChildren<QLabel*>()) {
            if (!l->isVisibleTo(bar) || l->text().isEmpty()) {
                continue;
            }
            SCOPED_TRACE(l->text().toStdString());
            EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text()));
            const QRect box(l->mapTo(bar, QPoint(0, 0)), l->size());
            EXPECT_TRUE(bar->rect().contains(box));
        }
        radio().stop();
        ASSERT_TRUE(spinUntil([&] { return radio().activity() == Activity::idle; }));
    }
}

// Help ▸ About Sondrelix names the program and its version, and what ships inside with its
// licence, the licence texts included.
TEST_F(ShellWindow, HelpAboutNamesTheVersionAndWhatShipsInside) {
    QAction* about = nullptr;
    for (QAction* menu : window->menuBar()->actions()) {
        if (menu->text() == QStringLiteral("&Help")) {
            for (QAction* item : menu->menu()->actions()) {
                if (item->text() == QStringLiteral("About Sondrelix")) {
                    about = item;
                }
            }
        }
    }
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about, window->menus()->aboutAction());
    about->trigger();
    auto* sheet = window->findChild<AboutSheet*>();
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(spinUntil([&] { return sheet->isVisible(); }, 2000));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    QStringList texts;
    for (const QLabel* label : sheet->findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText);
        texts << label->text();
    }
    EXPECT_TRUE(texts.contains(QStringLiteral("Sondrelix")));
    EXPECT_TRUE(texts.contains(QStringLiteral("Version ") + AppInfo::version()));
    const QStringList names = {QStringLiteral("Inter"), QStringLiteral("Tabler Icons"),
                               QStringLiteral("Micro World Data Bank II")};
    const QStringList licences = {QStringLiteral("SIL Open Font License 1.1"),
                                  QStringLiteral("MIT License"), QStringLiteral("Public domain")};
    for (qsizetype i = 0; i < names.size(); ++i) {
        SCOPED_TRACE(names[i].toStdString());
        EXPECT_TRUE(texts.contains(names[i]));
        EXPECT_TRUE(texts.contains(licences[i]));
    }
    // Plain, and the layout audit finds nothing cut or clipped, in light and dark.
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        applyAppearance(dark);
        QCoreApplication::processEvents();
        const QStringList problems = LayoutAuditScan::problems({sheet});
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
    applyAppearance(false);
    const QString full = sheet->licenceView()->toPlainText();
    EXPECT_TRUE(full.contains(QStringLiteral("SIL OPEN FONT LICENSE Version 1.1")));
    EXPECT_TRUE(full.contains(QStringLiteral("Copyright (c) 2020-2026 Paweł Kuna")));
    EXPECT_TRUE(sheet->licenceView()->isReadOnly());
    QPointer<AboutSheet> guard(sheet);
    QTest::keyClick(sheet, Qt::Key_Escape);
    ASSERT_FALSE(guard.isNull());
    EXPECT_FALSE(guard->isVisible());
    // Closed, it goes (the key press posted its deletion from inside an event).
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

// Every text a person can read on the screens, in the menus and in the sheets uses this
// platform's words: no "Mac", "Finder", "⌘", "System Settings" or "Dock".
TEST_F(ShellWindow, TextsUseThisPlatformsWords) {
    const QRegularExpression foreign(
        QStringLiteral("\\bMac\\b|Finder|⌘|System (Settings|Preferences)|\\bDock\\b|\\bCmd\\b|"
                       "Command-|Option-"));
    QStringList found;
    const auto check = [&](const QString& where, const QString& text) {
        if (foreign.match(text).hasMatch()) {
            found << where + QStringLiteral(": ") + text;
        }
    };
    const auto checkActions = [&](const QString& where, const QList<QAction*>& actions,
                                  const auto& self) -> void {
        for (QAction* action : actions) {
            check(where, action->text());
            check(where, action->toolTip());
            if (action->menu() != nullptr) {
                self(where, action->menu()->actions(), self);
            }
        }
    };
    const auto collect = [&](const QString& where, QWidget* root) {
        QList<QWidget*> widgets = root->findChildren<QWidget*>();
        widgets.prepend(root);
        for (QWidget* w : widgets) {
            for (const QString& text : {w->toolTip(), w->accessibleName(),
                                        w->accessibleDescription(), w->windowTitle()}) {
                check(where, text);
            }
            if (auto* label = qobject_cast<QLabel*>(w)) {
                check(where, label->text());
            }
            if (auto* button = qobject_cast<QAbstractButton*>(w)) {
                check(where, button->text());
            }
            if (auto* field = qobject_cast<QLineEdit*>(w)) {
                check(where, field->placeholderText());
            }
            checkActions(where, w->actions(), checkActions);
        }
    };
    using Kind = Screen::Kind;
    for (const Kind kind : {Kind::home, Kind::listen, Kind::scanner, Kind::activity,
                            Kind::transmitters, Kind::aircraft, Kind::map, Kind::library}) {
        window->setScreen(Screen::of(kind));
        collect(Screen::of(kind).textForm(), window);
    }
    checkActions(QStringLiteral("menus"), window->menuBar()->actions(), checkActions);

    auto* addStation = new AddStationSheet(&app->stations(), {}, window);
    addStation->enterAddress();
    collect(QStringLiteral("add station"), addStation);
    auto* settings = new SettingsSheet(radio(), {}, window);
    collect(QStringLiteral("settings"), settings);
    auto* about = new AboutSheet(window);
    collect(QStringLiteral("about"), about);
    auto* guide = new FirstRunGuide(radio(), {}, 0, nullptr, window);
    for (int step = 0; step < FirstRunGuide::kSteps; ++step) {
        guide->setStep(step);
        collect(QStringLiteral("guide"), guide);
    }
    for (QWidget* sheet : {static_cast<QWidget*>(addStation), static_cast<QWidget*>(settings),
                           static_cast<QWidget*>(about), static_cast<QWidget*>(guide)}) {
        delete sheet;
    }
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_F(ShellWindow, ArrowsStayInATextField) {
    auto* field = new QLineEdit(window->screenWidget());
    window->screenWidget()->layout()->addWidget(field);
    field->show();
    field->setFocus();
    spinUntil([&] { return field->hasFocus(); }, 1000);
    ASSERT_TRUE(field->hasFocus());
    QTest::keyClicks(field, QStringLiteral("abc"));
    const double before = radio().frequency();
    QTest::keyClick(field, Qt::Key_Left);
    QTest::keyClick(field, Qt::Key_Left, Qt::ShiftModifier);
    EXPECT_EQ(radio().frequency(), before);
    EXPECT_EQ(field->cursorPosition(), 1);
    EXPECT_EQ(field->selectedText(), QStringLiteral("b"));
    // Shortcuts with Ctrl still work from the field.
    QTest::keyClick(field, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(radio().mode(), DemodMode::nfm);
}

TEST_F(ShellWindow, UpdatesItemDisabledInACaptureRun) {
    // The fixture's updater was made without SONDRELIX_DEBUG_SHOT, so it may check.
    EXPECT_EQ(window->menus()->checkForUpdatesAction()->isEnabled(), app->updater().canCheck());
    EXPECT_EQ(window->menus()->listenAction()->text(), QStringLiteral("Listen"));
    EXPECT_EQ(window->menus()->scanAction()->text(), QStringLiteral("Start Scan"));
    EXPECT_EQ(window->menus()->recordAction()->text(), QStringLiteral("Record"));
}

TEST_F(ShellWindow, SidebarBookmarksAndBands) {
    Sidebar* sidebar = window->sidebar();
    app->context().bookmarks->setItems({});
    sidebar->setBandsShown(false);
    const std::size_t folded = sidebar->rows().size();
    sidebar->setBandsShown(true);
    EXPECT_EQ(sidebar->rows().size(), folded + Presets::all().size());
    sidebar->setBandsShown(false);
    EXPECT_EQ(sidebar->rows().size(), folded);

    app->context().bookmarks->add(QStringLiteral("Far away"), 40e6, DemodMode::am, 5000);
    sidebar->refreshNow();
    ASSERT_EQ(sidebar->rows().size(), folded + 1);
    SidebarRow* row = sidebar->rows().back();
    EXPECT_EQ(row->title(), QStringLiteral("Far away"));
    EXPECT_FALSE(row->highlighted());

    // Clicking it while idle selects Listen, retunes and asks the engine to listen.
    window->setScreen(Screen::of(Screen::Kind::activity));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    EXPECT_EQ(window->screen(), Screen::of(Screen::Kind::listen));
    EXPECT_EQ(radio().frequency(), 40e6);
    EXPECT_EQ(radio().mode(), DemodMode::am);
    EXPECT_TRUE(sidebar->screenRow(Screen::Kind::listen)->highlighted());
    EXPECT_FALSE(row->highlighted());
}

TEST_F(ShellWindow, QuitStopsAndSaves) {
    radio().setFrequency(123'450'000);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    const std::optional<Settings> saved = Settings::load(Settings::filePath());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->frequency, 123'450'000);
    EXPECT_EQ(radio().activity(), Activity::idle);
}

// Quitting while an audio recording runs ends it; the clip it was writing is listed in the
// library the quit writes, not left as a bare file for the next start to take for a crash's.
TEST_F(ShellWindowKeys, QuitWhileRecordingListsTheLastClip) {
    const auto listed = [](const std::vector<Recording>& items, const QString& name) {
        return std::any_of(items.begin(), items.end(),
                           [&](const Recording& r) { return r.fileName == name; });
    };
    radio().setRecordMode(RecordMode::continuous);
    radio().listen();
    ASSERT_TRUE(listening());
    radio().toggleAudioRecording();
    ASSERT_TRUE(radio().recordingAudio());
    // Half a second of sound in the clip.
    const QDir folder(AppPaths::recordings());
    QString clip;
    ASSERT_TRUE(spinUntil(
        [&] {
            for (const QFileInfo& file :
                 folder.entryInfoList({QStringLiteral("*.wav")}, QDir::Files)) {
                if (file.size() > 44 + 48'000
                    && !listed(app->context().library->items(), file.fileName())) {
                    clip = file.fileName();
                    return true;
                }
            }
            return false;
        },
        20'000));

    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    EXPECT_FALSE(radio().recordingAudio());
    EXPECT_TRUE(listed(app->context().library->items(), clip));
    app->context().library->flush();
    const std::optional<QByteArray> stored = readWholeFile(LibraryFile::defaultPath());
    ASSERT_TRUE(stored);
    EXPECT_TRUE(listed(LibraryFile::decode(*stored).items, clip));
}

TEST_F(ShellWindow, SecondLaunchRaisesTheFirstWindow) {
    // A socket's path holds at most 107 bytes: the sockets lie in a short folder of their own,
    // not in the test's temporary folder under the build folder, which may lie deep.
    const QTemporaryDir sockets(QStringLiteral("/tmp/sx-shell-XXXXXX"));
    ASSERT_TRUE(sockets.isValid());
    const QString name = sockets.filePath(QStringLiteral("shell-test.socket"));
    SingleInstance first(name);
    // A dead instance's socket file is taken over.
    QFile stale(name);
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    ASSERT_TRUE(first.serve([&] { app->raiseWindow(); }));
    window->showMinimized();

    bool answered = false;
    std::atomic<bool> done = false;
    std::thread second([&] {
        SingleInstance asking(name);
        answered = asking.askRunningInstance(3000);
        done = true;
    });
    spinUntil([&] { return done.load(); });
    second.join();
    EXPECT_TRUE(answered);
    spinUntil([&] { return !window->isMinimized(); }, 1000);
    EXPECT_FALSE(window->isMinimized());
    EXPECT_TRUE(window->isVisible());

    SingleInstance nobody(sockets.filePath(QStringLiteral("nobody.socket")));
    EXPECT_FALSE(nobody.askRunningInstance(200));
}

TEST_F(ShellWindow, ScreenFollowsActivityAndIsRebuilt) {
    window->setScreen(Screen::of(Screen::Kind::library));
    QWidget* first = window->screenWidget();
    QPointer<QWidget> guard(first);
    window->setScreen(Screen::of(Screen::Kind::map));
    window->setScreen(Screen::of(Screen::Kind::library));
    spinUntil([&] { return guard.isNull(); }, 1000);
    EXPECT_TRUE(guard.isNull());
    EXPECT_NE(window->screenWidget(), nullptr);
    EXPECT_TRUE(window->sidebar()->screenRow(Screen::Kind::library)->highlighted());
    EXPECT_FALSE(window->sidebar()->screenRow(Screen::Kind::map)->highlighted());
}

// Starting an activity moves the window to its screen, unless the window was told to keep its
// own (a capture run that names its screen).
// 0.1 s of silent 16-bit I/Q at 2.4 MS/s in `folder`, as the band recording `record` names it.
bool writeSilentBand(const QTemporaryDir& folder, Recording& record) {
    const QString path = folder.path() + QStringLiteral("/band.iq");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)
        || file.write(QByteArray(2 * 2 * 240'000, '\0')) != 2 * 2 * 240'000) {
        return false;
    }
    file.close();
    record.kind = Recording::Kind::band;
    record.fileName = path;
    record.externalPath = path;
    record.frequency = 98e6;
    record.sampleRate = 2.4e6;
    record.mode = DemodMode::wfm;
    return true;
}

TEST_F(ShellWindow, FollowingTheActivityCanBeHeldBack) {
    QTemporaryDir folder;
    Recording record;
    ASSERT_TRUE(writeSilentBand(folder, record));
    for (const bool follows : {false, true}) {
        SCOPED_TRACE(follows ? "follows" : "held");
        window->setScreen(Screen::of(Screen::Kind::scanner));
        window->setFollowsActivity(follows);
        radio().replay(record);
        ASSERT_EQ(radio().activity(), Activity::replaying);
        EXPECT_EQ(window->screen(),
                  Screen::of(follows ? Screen::Kind::listen : Screen::Kind::scanner));
        radio().stop();
    }
}

// When a replay ends the bar says so for a while, then only that the receiver is ready: "Replay
// finished" once stayed in the bar until something else happened.
TEST_F(ShellWindow, ReplayFinishedPasses) {
    QTemporaryDir folder;
    Recording record;
    ASSERT_TRUE(writeSilentBand(folder, record));
    EngineCapture::pretendReceiver(radio());
    auto* bar = window->findChild<NowPlayingBar*>();
    ASSERT_NE(bar, nullptr);
    radio().replay(record);
    ASSERT_EQ(radio().activity(), Activity::replaying);
    ASSERT_TRUE(spinUntil([&] { return radio().activity() == Activity::idle; }, 20000));
    ASSERT_EQ(radio().status(), QStringLiteral("Replay finished"));
    QApplication::processEvents();
    EXPECT_TRUE(bar->texts().contains(QStringLiteral("Replay finished")));
    ASSERT_TRUE(bar->passingNoteTimer()->isActive());
    // Its time is up (the timer's own signal, without waiting the seconds here).
    QMetaObject::invokeMethod(bar->passingNoteTimer(), "timeout");
    QApplication::processEvents();
    EXPECT_FALSE(bar->texts().contains(QStringLiteral("Replay finished")));
    EXPECT_TRUE(bar->texts().contains(QStringLiteral("Receiver ready")));
}

// The banner slides in from the top edge and leaves the same way; with animations off (grabs)
// it is in place, or gone, at once.
TEST_F(ShellWindow, BannerComesAndGoes) {
    AlertBanner* banner = window->banner();
    ChannelActivity alert;
    alert.frequency = 145.5e6;
    alert.presetID = QStringLiteral("ham2m");
    for (const bool animated : {false, true}) {
        SCOPED_TRACE(animated ? "animated" : "still");
        RecordingDot::setAnimationsEnabled(animated);
        banner->take(alert);
        EXPECT_TRUE(banner->isVisible());
        if (animated) {
            EXPECT_LT(banner->appearance(), 1.0);
            EXPECT_LT(banner->y(), int(Space::s));
            ASSERT_TRUE(spinUntil([&] { return banner->appearance() == 1.0; }));
        }
        EXPECT_EQ(banner->y(), int(Space::s));
        EXPECT_EQ(banner->x(), (window->detailColumn()->width() - banner->width()) / 2);

        banner->closeButton()->click();
        EXPECT_EQ(banner->isVisible(), animated);  // leaving, still on its way out
        ASSERT_TRUE(spinUntil([&] { return !banner->isVisible(); }));
        EXPECT_EQ(banner->appearance(), 0.0);
        EXPECT_FALSE(banner->timeline().shown());
    }
    RecordingDot::setAnimationsEnabled(true);
}

// The banner takes its room at the top of the column while it shows: the screen moves down
// under it, so it never lies over a screen's header and its subtitle.
TEST_F(ShellWindow, BannerNeverCoversTheScreensHeader) {
    RecordingDot::setAnimationsEnabled(false);
    window->setScreen(Screen::of(Screen::Kind::activity));
    QApplication::processEvents();
    QWidget* screen = window->screenWidget();
    const int top = screen->mapTo(window, QPoint(0, 0)).y();
    ChannelActivity alert;
    alert.frequency = 145.5e6;
    alert.presetID = QStringLiteral("ham2m");
    window->banner()->take(alert);
    ASSERT_TRUE(
        spinUntil([&] { return window->screenWidget()->mapTo(window, QPoint(0, 0)).y() > top; }));
    const QRect banner(window->banner()->mapTo(window, QPoint(0, 0)), window->banner()->size());
    EXPECT_LE(banner.bottom(), window->screenWidget()->mapTo(window, QPoint(0, 0)).y());
    // Closed, the screen has its place back.
    window->banner()->closeButton()->click();
    EXPECT_TRUE(
        spinUntil([&] { return window->screenWidget()->mapTo(window, QPoint(0, 0)).y() == top; }));
    RecordingDot::setAnimationsEnabled(true);
}

// An alert that arrives while the pointer is over the page does not move the page: a click
// aimed at it would land on whatever moved in under the pointer (twice a click meant for Listen
// landed on something else). The banner lies over the top of the screen until the pointer leaves
// the column; then the screen takes its place under the banner. Going, the banner leaves the page
// still too, until the pointer leaves again.
TEST_F(ShellWindow, ABannerNeverMovesThePageUnderThePointer) {
    RecordingDot::setAnimationsEnabled(false);
    window->setScreen(Screen::of(Screen::Kind::activity));
    QApplication::processEvents();
    QWindow* handle = window->windowHandle();
    const auto screenTop = [&] { return window->screenWidget()->mapTo(window, QPoint(0, 0)).y(); };
    const int top = screenTop();
    const QPoint onPage = window->screenWidget()->mapTo(window, QPoint(200, 120));
    const QPoint onSidebar = window->sidebar()->mapTo(window, QPoint(40, 300));
    QTest::mouseMove(handle, onSidebar);
    QTest::mouseMove(handle, onPage);
    ASSERT_TRUE(window->detailColumn()->underMouse());

    struct Row {
        const char* name;
        std::function<void()> act;
        bool shown;
    };
    ChannelActivity alert;
    alert.frequency = 156.8e6;
    alert.presetID = QStringLiteral("marine");
    const Row rows[] = {
        {"an alert comes", [&] { window->banner()->take(alert); },            true },
        {"it is closed",   [&] { window->banner()->closeButton()->click(); }, false},
    };
    int still = top;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QTest::mouseMove(handle, onPage);
        row.act();
        // Laid out as the event loop would before it paints.
        QApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QApplication::processEvents();
        EXPECT_EQ(window->banner()->isVisible(), row.shown);
        EXPECT_EQ(screenTop(), still) << "the page moved under the pointer";
        // The pointer leaves the column: the page takes its place.
        QTest::mouseMove(handle, onSidebar);
        ASSERT_TRUE(spinUntil([&] { return screenTop() != still; }));
        still = screenTop();
        if (row.shown) {
            const QRect banner(window->banner()->mapTo(window, QPoint(0, 0)),
                               window->banner()->size());
            EXPECT_LE(banner.bottom(), still);
        } else {
            EXPECT_EQ(still, top);
        }
    }
    RecordingDot::setAnimationsEnabled(true);
}

// The window's size is kept in the preferences when it closes and when the program quits, and
// the next window opens at it, never under the minimum.
TEST_F(ShellWindow, WindowSizeIsKeptForTheNextStart) {
    PreferenceStore& preferences = PreferenceStore::shared();
    window->resize(1010, 660);
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();  // quitting closes no window
    EXPECT_EQ(preferences.intValue("window.width"), 1010);
    EXPECT_EQ(preferences.intValue("window.height"), 660);
    EXPECT_EQ(preferences.boolValue("window.maximized"), false);

    QPointer<MainWindow> second = app->openWindow(Screen::of(Screen::Kind::home));
    second->show();
    second->resize(1200, 700);
    second->close();
    EXPECT_EQ(preferences.intValue("window.width"), 1200);
    EXPECT_EQ(preferences.intValue("window.height"), 700);

    // A size saved smaller than the window can be (a hand-edited file) opens at the minimum.
    preferences.setValues({
        {"window.width",  500},
        {"window.height", 400}
    });
    QPointer<MainWindow> third = app->openWindow(Screen::of(Screen::Kind::home));
    third->restoreSize();
    EXPECT_EQ(third->size(), QSize(MainWindow::kMinWidth, MainWindow::kMinHeight));
    delete third.data();
    delete second.data();
}

// File > Open IQ Recording is the recordings screen's own dialog: its title, the importer's file
// types, and the refusal under "Sondrelix can't play this recording" with what the file is.
TEST_F(ShellWindow, OpenIQRecordingFromTheMenuIsTheLibrarysDialog) {
    QTemporaryDir folder;
    const QString sound = folder.filePath(QStringLiteral("export.m4a"));
    QFile file(sound);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        QByteArray("\0\0\0\x20"
                   "ftypM4A \0\0\x02\0",
                   16));
    file.close();
    QString title;
    QStringList filters;
    QString heading;
    QString message;
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            title = dialog->windowTitle();
            filters = dialog->nameFilters();
            dialog->selectFile(sound);
            QMetaObject::invokeMethod(dialog, "accept");
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            heading = box->text();
            message = box->informativeText();
            box->accept();
            answer.stop();
        }
    });
    answer.start(10);
    QTest::keyClick(window, Qt::Key_O, Qt::ControlModifier);
    EXPECT_EQ(title, QStringLiteral("Open an IQ recording"));
    ASSERT_FALSE(filters.isEmpty());
    EXPECT_TRUE(filters.first().contains(QStringLiteral("*.sigmf-meta")));
    EXPECT_FALSE(filters.join(QLatin1Char(' ')).contains(QStringLiteral("*.m4a")));
    EXPECT_EQ(heading, QStringLiteral("Sondrelix can't play this recording"));
    EXPECT_TRUE(
        message.startsWith(QStringLiteral("This is an MPEG-4 audio file (M4A), not an IQ "
                                          "recording.")))
        << message.toStdString();
}

}  // namespace

namespace {

// A paired station that nothing answers at: its row connects, then reads offline; clicking it
// opens its screen, and removing it there returns the window to the home screen.
TEST(ShellStations, RowsFollowTheStore) {
    // Port 9 on the loopback: refused at once.
    qputenv("SONDRELIX_DEBUG_STATION", "127.0.0.1:9");
    std::unique_ptr<SondrelixApp> app = makeShellApp();
    qunsetenv("SONDRELIX_DEBUG_STATION");
    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::home));
    window->resize(1100, 720);
    SidebarStations* section = window->sidebar()->stations();
    std::vector<SidebarRow*> rows = section->stationRows();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0]->title(), QStringLiteral("Sondrelix Station"));
    EXPECT_EQ(rows[0]->subtitle(), QStringLiteral("Connecting\u2026"));
    EXPECT_FALSE(rows[0]->offline());
    EXPECT_EQ(section->addRow()->subtitle(), QStringLiteral("Listen from another radio"));

    window->show();  // starts the store's polling
    ASSERT_TRUE(spinUntil([&] { return rows[0]->offline(); }, 8000));
    EXPECT_EQ(rows[0]->subtitle(), QStringLiteral("Offline"));
    EXPECT_FALSE(rows[0]->live());

    QTest::mouseClick(rows[0], Qt::LeftButton, {}, rows[0]->rect().center());
    EXPECT_EQ(window->screen(), Screen::station(QStringLiteral("debug")));
    EXPECT_TRUE(rows[0]->highlighted());
    EXPECT_FALSE(section->addRow()->highlighted());

    // Cancel keeps the station; Remove forgets it and leaves its screen.
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "remove" : "cancel");
        section->confirmRemoval(*app->stations().station(QStringLiteral("debug")));
        QMessageBox* box = section->removeConfirmation();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text(), QStringLiteral("Remove Sondrelix Station?"));
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        QAbstractButton* button = nullptr;
        for (QAbstractButton* b : box->buttons()) {
            if (b->text() == (confirm ? QStringLiteral("Remove") : QStringLiteral("Cancel"))) {
                button = b;
            }
        }
        ASSERT_NE(button, nullptr);
        button->click();
        section->refreshNow();
        EXPECT_EQ(section->stationRows().size(), confirm ? 0u : 1u);
        EXPECT_EQ(window->screen(), confirm ? Screen::of(Screen::Kind::home)
                                            : Screen::station(QStringLiteral("debug")));
    }
    delete window.data();
}

// A keyring that answers only when the test lets it, as a locked one does while its owner types
// the unlock password.
class WaitingKeyring : public TokenVault {
public:
    std::optional<QString> read(const QString&) override {
        asked = true;
        std::unique_lock lock(m_mutex);
        m_open.wait_for(lock, std::chrono::seconds(20), [this] { return m_answer; });
        return QStringLiteral("the key");
    }
    bool write(const QString&, const QString&) override { return true; }
    void remove(const QString&) override {}
    QString kind() const override { return QStringLiteral("waiting"); }
    void answer() {
        {
            std::lock_guard lock(m_mutex);
            m_answer = true;
        }
        m_open.notify_all();
    }
    std::atomic<bool> asked{false};

private:
    std::mutex m_mutex;
    std::condition_variable m_open;
    bool m_answer = false;
};

// With a keyring that keeps everyone waiting, the window still comes up and stays alive: the
// keyring is asked only once the window is shown, and never by the main thread.
TEST(ShellStations, TheWindowComesBeforeTheKeyring) {
    shellTestApp();
    QDir().mkpath(AppPaths::support());
    ASSERT_TRUE(writeFileAtomically(
        AppPaths::support() + QStringLiteral("/stations.json"),
        R"([{"added":"2024-05-01T10:20:30Z","host":"127.0.0.1","id":"s","name":"Shed","port":9}])"));
    auto keyring = std::make_unique<WaitingKeyring>();
    WaitingKeyring* waiting = keyring.get();
    ShellAppParts parts;
    parts.tokens = std::move(keyring);
    auto app = makeShellApp(std::move(parts));
    QPointer<MainWindow> window = app->openWindow(Screen::station(QStringLiteral("s")));
    window->resize(1100, 720);
    spinUntil([] { return false; }, 100);
    EXPECT_FALSE(waiting->asked);

    window->show();
    bool painted = false;
    QTimer::singleShot(0, window, [&] {
        window->grab();
        painted = true;
    });
    ASSERT_TRUE(spinUntil([&] { return painted && waiting->asked; }));
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(app->stations().keyState(QStringLiteral("s")), StationStore::KeyState::waiting);
    auto* screen = window->findChild<StationScreen*>();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->body(), StationBody::waitingForKey);
    EXPECT_EQ(screen->header()->subtitleLabel()->text(),
              QStringLiteral("Waiting for the keyring…"));

    waiting->answer();
    ASSERT_TRUE(spinUntil([&] {
        return app->stations().keyState(QStringLiteral("s")) == StationStore::KeyState::ready;
    }));
    EXPECT_EQ(app->stations().station(QStringLiteral("s"))->token, QStringLiteral("the key"));
    delete window.data();
}

// Tab goes down the sidebar as it reads, although the station rows are made after the rows
// below them; a row clicked with the mouse shows no focus ring beside the highlighted row.
TEST(ShellStations, TabGoesDownTheSidebarAndAClickLeavesNoRing) {
    qputenv("SONDRELIX_DEBUG_STATION", "127.0.0.1:9");
    std::unique_ptr<SondrelixApp> app = makeShellApp();
    qunsetenv("SONDRELIX_DEBUG_STATION");
    app->context().bookmarks->setItems({});
    app->context().bookmarks->add(QStringLiteral("Harbour"), 156.8e6, DemodMode::nfm, 12'500);
    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::home));
    window->resize(1100, 720);
    window->show();
    window->activateWindow();
    QApplication::setActiveWindow(window);
    Sidebar* sidebar = window->sidebar();
    sidebar->refreshNow();
    sidebar->stations()->refreshNow();
    QApplication::processEvents();

    SidebarRow* first = sidebar->screenRow(Screen::Kind::home);
    first->setFocus(Qt::TabFocusReason);
    QList<QWidget*> order;
    for (QWidget* w = first; w != nullptr && sidebar->isAncestorOf(w) && !order.contains(w);
         w = QApplication::focusWidget()) {
        order << w;
        QTest::keyClick(window->windowHandle(), Qt::Key_Tab);
        QApplication::processEvents();
    }
    QStringList names;
    for (QWidget* w : order) {
        const auto* row = qobject_cast<SidebarRow*>(w);
        names << (row != nullptr ? row->title() : w->accessibleName());
    }
    SCOPED_TRACE(names.join(QStringLiteral(" > ")).toStdString());
    ASSERT_GE(order.size(), 11);
    for (qsizetype i = 1; i < order.size(); ++i) {
        EXPECT_GT(order[i]->mapTo(sidebar, QPoint(0, 0)).y(),
                  order[i - 1]->mapTo(sidebar, QPoint(0, 0)).y())
            << names[i].toStdString() << " after " << names[i - 1].toStdString();
    }
    EXPECT_LT(names.indexOf(QStringLiteral("Sondrelix Station")),
              names.indexOf(QStringLiteral("Add a station")));

    // A click: the row takes the focus and the highlight, and draws no ring.
    SidebarRow* activity = sidebar->screenRow(Screen::Kind::activity);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                      activity->mapTo(window, activity->rect().center()));
    QApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), activity);
    EXPECT_TRUE(activity->highlighted());
    EXPECT_FALSE(activity->showsFocusRing());
    delete window.data();
}

// Every sidebar text stays whole at the sidebar's usual width: a subtitle one line cannot hold
// takes a second, and its row grows for it.
TEST(ShellSidebar, SubtitlesAreWholeAtTheUsualWidth) {
    std::unique_ptr<SondrelixApp> app = makeShellApp();
    app->radio().setMode(DemodMode::lsb);
    app->radio().setFrequency(156.8e6);
    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::home));
    window->resize(MainWindow::kMinWidth, MainWindow::kMinHeight);
    window->show();
    Sidebar* sidebar = window->sidebar();
    sidebar->setBandsShown(true);
    sidebar->refreshNow();
    // The new rows find their width and then their height, over a few turns of the event loop.
    spinUntil([&] {
        const auto rows = sidebar->rows();
        return std::all_of(rows.begin(), rows.end(), [](SidebarRow* row) {
            return row->height() >= row->heightForWidth(row->width());
        });
    });
    ASSERT_LE(sidebar->width(), Sidebar::kIdealWidth);
    int wrapped = 0;
    for (SidebarRow* row : sidebar->rows()) {
        SCOPED_TRACE(row->subtitle().toStdString());
        const QStringList lines = row->subtitleLines(row->width());
        const QString drawn = lines.join(QLatin1Char(' ')).simplified();
        EXPECT_TRUE(drawn == row->subtitle().simplified()
                    || (lines.size() == 1 && drawn == row->compactSubtitle()))
            << drawn.toStdString();
        EXPECT_GE(row->height(), row->heightForWidth(row->width()));
        wrapped += lines.size() > 1 ? 1 : 0;
    }
    EXPECT_GT(wrapped, 0);  // the longer band subtitles
    sidebar->setBandsShown(false);
    delete window.data();
}

// A status line stays on one line in the smallest window, while the row is live too: its full
// form where that fits, else the same status without the unit, never cut.
TEST(ShellSidebar, StatusLinesKeepToOneLineInTheSmallestWindow) {
    std::unique_ptr<SondrelixApp> app = makeShellApp();
    app->radio().setMode(DemodMode::nfm);
    app->radio().setFrequency(446'006'250.0);
    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::home));
    window->resize(MainWindow::kMinWidth, MainWindow::kMinHeight);
    window->show();
    Sidebar* sidebar = window->sidebar();
    sidebar->refreshNow();
    QApplication::processEvents();
    SidebarRow* listen = sidebar->screenRow(Screen::Kind::listen);
    // Idle: the row as the sidebar fills it from the engine.
    EXPECT_EQ(listen->subtitle(), QStringLiteral("446.00625 MHz \u00B7 Voice FM"));
    EXPECT_EQ(listen->subtitleLines(listen->width()).size(), 1);

    using SidebarText::Form;
    const SidebarText::StationListening heard{124.225e6, DemodMode::am, false};
    const struct {
        const char* name;
        QString full;
        QString compact;
    } cases[] = {
        {"listening without sound",
         SidebarText::listen(Activity::listening, 124.225e6,      DemodMode::am, false),
         SidebarText::listen(Activity::listening,                                                      124.225e6,                             DemodMode::am,                 false, Form::compact)},
        {"listening on a five-decimal channel",
         SidebarText::listen(Activity::listening,                       446'006'250.0, DemodMode::nfm,                                false),
         SidebarText::listen(Activity::listening, 446'006'250.0, DemodMode::nfm,                                                                                                                            false,
         Form::compact)},
        {"through a station without sound",           SidebarText::station(heard,                  true,                                          nullptr),
         SidebarText::station(heard,                             true,     nullptr,                     Form::compact)},
    };
    listen->setLive(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        listen->setSubtitle(c.full, c.compact);
        const QStringList lines = listen->subtitleLines(listen->width());
        ASSERT_EQ(lines.size(), 1) << lines.join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(lines.front() == c.full || lines.front() == c.compact)
            << lines.front().toStdString();
        EXPECT_TRUE(c.compact.endsWith(c.full.section(QStringLiteral(" MHz"), 1)))
            << c.compact.toStdString();
    }
    EXPECT_EQ(
        SidebarText::listen(Activity::listening, 124.225e6, DemodMode::am, false, Form::compact),
        QStringLiteral("124.2250 \u00B7 no sound"));
    delete window.data();
}

// Every row of the sidebar is in view without scrolling wherever they fit: in the smallest
// window and in the usual one, with a paired station.
TEST(ShellSidebar, FitsTheWindowWithoutAScrollBar) {
    qputenv("SONDRELIX_DEBUG_STATION", "127.0.0.1:9");
    std::unique_ptr<SondrelixApp> app = makeShellApp();
    qunsetenv("SONDRELIX_DEBUG_STATION");
    app->context().bookmarks->setItems({});
    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::home));
    Sidebar* sidebar = window->sidebar();
    auto* scroll = sidebar->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    const QSize sizes[] = {
        {MainWindow::kMinWidth, MainWindow::kMinHeight},
        {1100,                  720                   }
    };
    for (const QSize& size : sizes) {
        SCOPED_TRACE(size.width());
        window->resize(size);
        window->show();
        sidebar->refreshNow();
        sidebar->stations()->refreshNow();
        QApplication::processEvents();
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
        for (SidebarRow* row : sidebar->rows()) {
            SCOPED_TRACE(row->title().toStdString());
            const QRect inView(row->mapTo(scroll->viewport(), QPoint(0, 0)), row->size());
            EXPECT_TRUE(scroll->viewport()->rect().contains(inView));
        }
    }
    delete window.data();
}

}  // namespace

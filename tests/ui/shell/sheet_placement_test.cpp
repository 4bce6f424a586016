// SPDX-License-Identifier: MIT
// The first-run guide comes up centred on the main window, inside it, and stays there when the
// window manager moves the window after the guide was placed (as it does right after start). On
// a screen of 1920 x 1080: the offscreen platform's own screen is narrower than the smallest
// window, so nothing could be centred on it.
#include <memory>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScreen>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "shell_fixture.h"
#include "ui/design/design_system.h"
#include "ui/settings/first_run_guide.h"
#include "ui/shell/main_window.h"
#include "ui/shell/sheet_hooks.h"
#include "ui/shell/sondrelix_app.h"

namespace {

const QRect kScreen(0, 0, 1920, 1080);

QApplication& wideScreenApp() {
    static QTemporaryDir folder;
    static int argc = 1;
    static char name[] = "sondrelix-sheet-test";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        const QString config = folder.filePath(QStringLiteral("screens.json"));
        QFile file(config);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(R"({"screens": [{"name": "wide", "x": 0, "y": 0, "width": 1920,
                           "height": 1080, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
        }
        file.close();
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));
        auto* a = new QApplication(argc, argv);
        installDesignSystem(*a);
        return a;
    }();
    return *app;
}

std::unique_ptr<SondrelixApp> makeApp() {
    wideScreenApp();
    return makeShellApp();
}

TEST(SheetPlacement, FirstRunGuideStaysCentredOnItsWindow) {
    std::unique_ptr<SondrelixApp> app = makeApp();
    ASSERT_EQ(QGuiApplication::primaryScreen()->geometry(), kScreen);
    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::home));
    window->resize(1100, 720);
    window->move(0, 0);
    window->show();
    openFirstRunGuide(window, app->context());
    FirstRunGuide* guide = window->findChild<FirstRunGuide*>();
    ASSERT_NE(guide, nullptr);
    QApplication::processEvents();
    ASSERT_TRUE(guide->isVisible());

    // Where the window manager puts the window after the guide came up, and later moves.
    for (const QPoint at : {QPoint(0, 0), QPoint(410, 230), QPoint(120, 300)}) {
        SCOPED_TRACE(at.x());
        window->move(at);
        QApplication::processEvents();
        const QRect frame = window->frameGeometry();
        const QRect sheet = guide->frameGeometry();
        EXPECT_LE(std::abs(sheet.center().x() - frame.center().x()), 1);
        EXPECT_LE(std::abs(sheet.center().y() - frame.center().y()), 1);
        EXPECT_TRUE(frame.contains(sheet));
    }

    // A window partly off the screen keeps its guide on the screen.
    window->move(1400, 100);
    QApplication::processEvents();
    EXPECT_TRUE(kScreen.contains(guide->frameGeometry()));
    guide->close();
    delete window.data();
}

}  // namespace

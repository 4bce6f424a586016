// SPDX-License-Identifier: MIT
// The window says what the stores could not do: a damaged file found at start-up is shown once,
// with where its copy is, in the alert banner; channel alerts still come first.
#include <functional>

#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/common/store_problems.h"
#include "core/platform/app_paths.h"
#include "shell_fixture.h"
#include "ui/design/recording_dot.h"
#include "ui/shell/alert_banner.h"
#include "ui/shell/main_window.h"

namespace {

// Every label of the banner that is shown gets the room its text needs: nothing is cut.
void expectWholeText(const AlertBanner* banner) {
    for (const QLabel* label : banner->findChildren<QLabel*>()) {
        if (!label->isVisible() || label->text().isEmpty()) {
            continue;
        }
        SCOPED_TRACE(label->text().toStdString());
        const QRect inBanner(label->mapTo(banner, QPoint(0, 0)), label->size());
        EXPECT_TRUE(banner->rect().contains(inBanner));
        if (label->wordWrap()) {
            EXPECT_GE(label->height(), label->heightForWidth(label->width()));
        } else {
            EXPECT_GE(label->width(), label->sizeHint().width());
        }
    }
}

// Reports that the paired stations could not be saved to `path` (a full disk), runs `check` on
// the banner that says so, then saves them and sees the banner go.
void whileAFailedSaveIsSaid(const AlertBanner* banner, const QString& path,
                            const std::function<void()>& check) {
    StoreProblems::shared().saveFailed(StoreProblems::Store::stations, path,
                                       QStringLiteral("No space left on device"));
    ASSERT_TRUE(spinUntil([&] { return banner->isVisible(); }));
    check();
    StoreProblems::shared().saved(StoreProblems::Store::stations);
    ASSERT_TRUE(spinUntil([&] { return !banner->isVisible(); }));
}

}  // namespace

TEST(StoreProblemBanner, ADamagedFileFoundAtStartIsSaidOnceWithItsCopy) {
    shellTestApp();
    RecordingDot::setAnimationsEnabled(false);
    const QString support = AppPaths::support();
    const QString bookmarks = support + QStringLiteral("/bookmarks.json");
    ASSERT_TRUE(writeFileAtomically(bookmarks, R"([{"id":"not a bookmark"}])"));
    // What a kill between writing and renaming leaves, and a copy of the user's own.
    const QString stale = bookmarks + QStringLiteral(".saving-Ab12Cd");
    const QString own = bookmarks + QStringLiteral(".backup");
    ASSERT_TRUE(writeFileAtomically(stale, "[]"));
    ASSERT_TRUE(writeFileAtomically(own, "[]"));

    std::unique_ptr<SondrelixApp> app = makeShellApp();
    EXPECT_FALSE(QFile::exists(stale));
    EXPECT_TRUE(QFile::exists(own));

    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::home));
    window->resize(860, 600);
    window->show();
    AlertBanner* banner = window->banner();
    ASSERT_TRUE(spinUntil([&] { return banner->isVisible(); }));
    EXPECT_TRUE(banner->showsProblem());
    EXPECT_EQ(banner->headlineText(), QStringLiteral("Your bookmarks file was damaged"));
    EXPECT_EQ(banner->detailText(),
              QStringLiteral("Sondrelix kept 0 of 1 bookmark; the damaged file is kept as ")
                  + bookmarks + QStringLiteral(".damaged."));
    // Nothing to listen to: closing is the one thing to do.
    for (const QAbstractButton* button : banner->findChildren<QAbstractButton*>()) {
        EXPECT_EQ(button->isVisible(), button == banner->closeButton());
    }
    EXPECT_LE(banner->width(), window->detailColumn()->width());
    expectWholeText(banner);

    // A channel coming on air is said first; the problem is still there once that is closed.
    ChannelActivity alert;
    alert.frequency = 145.5e6;
    alert.presetID = QStringLiteral("ham2m");
    banner->take(alert);
    EXPECT_FALSE(banner->showsProblem());
    EXPECT_EQ(banner->headlineText(), QStringLiteral("145.5000 MHz is on air"));
    expectWholeText(banner);
    banner->closeButton()->click();
    EXPECT_TRUE(banner->showsProblem());
    EXPECT_TRUE(banner->isVisible());

    // Closed, it is said no more: not by this window, nor by a new one.
    banner->closeButton()->click();
    EXPECT_FALSE(banner->isVisible());
    QCoreApplication::processEvents();
    EXPECT_FALSE(banner->isVisible());
    QPointer<MainWindow> second = app->openWindow(Screen::of(Screen::Kind::home));
    EXPECT_FALSE(second->banner()->showsProblem());
    delete second.data();

    // A failed save while the window is open shows at once; saving again takes it away.
    whileAFailedSaveIsSaid(banner, support + QStringLiteral("/stations.json"), [&] {
        EXPECT_EQ(banner->headlineText(), QStringLiteral("Couldn't save your paired stations"));
        EXPECT_EQ(banner->detailText(),
                  QStringLiteral("No space left on device: ") + support
                      + QStringLiteral("/stations.json. Sondrelix keeps your changes and saves "
                                       "them again shortly."));
        expectWholeText(banner);
    });

    delete window.data();
    app.reset();
    RecordingDot::setAnimationsEnabled(true);
}

// A folder's long name is a word with nowhere to break, wider than the banner, among folders whose
// names break at their hyphens: the detail still gets every line it needs at the banner's width.
// Such a word once made the detail as wide as itself, the banner laid its lines out at that width,
// and the last line was cut.
TEST(StoreProblemBanner, ALongFolderNameIsSaidWhole) {
    shellTestApp();
    RecordingDot::setAnimationsEnabled(false);
    std::unique_ptr<SondrelixApp> app = makeShellApp();
    QPointer<MainWindow> window = app->openWindow(Screen::of(Screen::Kind::home));
    window->resize(860, 600);
    window->show();
    AlertBanner* banner = window->banner();
    const struct {
        const char* name;
        int letters;
    } rows[] = {
        {"a short name",                             8  },
        {"a name about as wide as the detail",       100},
        {"a name twice as wide as the detail",       200},
        {"a name three times as wide as the detail", 300},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QStringLiteral("/home/someone/") + QString(row.letters, u'f')
                             + QStringLiteral("/") + QStringLiteral("a-folder-").repeated(8)
                             + QStringLiteral("stations.json");
        whileAFailedSaveIsSaid(banner, path, [&] {
            ASSERT_TRUE(banner->detailText().contains(path));
            EXPECT_LE(banner->width(), window->detailColumn()->width());
            expectWholeText(banner);
        });
    }
    delete window.data();
    app.reset();
    RecordingDot::setAnimationsEnabled(true);
}

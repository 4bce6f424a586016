// SPDX-License-Identifier: MIT
// Quitting with the data folder on a full disk (a small tmpfs of the test's own, made by
// testing/conditions/small-fs.sh): a change that could not be saved is saved at quit once there
// is room, and while there is none the window asks before it closes, with Cancel first.
#include <QAbstractButton>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <gtest/gtest.h>

#include "conditions.h"
#include "core/common/atomic_file.h"
#include "core/common/store_problems.h"
#include "core/library/library.h"
#include "core/library/library_file.h"
#include "core/platform/app_paths.h"
#include "core/radio/bookmark_store.h"
#include "scoped_env.h"
#include "shell_fixture.h"
#include "ui/design/recording_dot.h"
#include "ui/shell/main_window.h"
#include "ui/shell/quit_rules.h"

namespace {

QAbstractButton* buttonTitled(QMessageBox* box, const QString& title) {
    for (QAbstractButton* button : box->buttons()) {
        if (button->text() == title) {
            return button;
        }
    }
    return nullptr;
}

Recording clip(const QString& title) {
    Recording r;
    r.kind = Recording::Kind::audio;
    r.fileName = title + QStringLiteral(".wav");
    r.title = title;
    r.frequency = 156.8e6;
    r.mode = DemodMode::nfm;
    r.started = QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5), Qt::UTC);
    r.duration = 4;
    r.bytes = 1'000;
    r.sampleRate = 48'000;
    return r;
}

class QuitOnAFullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        shellTestApp();
        RecordingDot::setAnimationsEnabled(false);
        const std::optional<std::string> small = testsupport::smallFilesystem();
        if (!small) {
            return;
        }
        m_small = QString::fromStdString(*small);
        ASSERT_TRUE(QDir(m_small + QStringLiteral("/data")).removeRecursively());
        // The data folder (bookmarks, library, activity log, radio settings) on the small disk.
        m_data = std::make_unique<testsupport::ScopedEnv>(
            "XDG_DATA_HOME", (m_small + QStringLiteral("/data")).toStdString());
        ASSERT_TRUE(QDir().mkpath(AppPaths::support()));
    }

    void TearDown() override {
        QFile::remove(m_small + QStringLiteral("/filler"));
        RecordingDot::setAnimationsEnabled(true);
    }

    // A window on a new application whose bookmarks and library hold one entry each, saved.
    void open() {
        m_app = makeShellApp();
        m_app->context().bookmarks->add(QStringLiteral("Harbour"), 156.6e6, DemodMode::nfm, 12'500);
        m_app->context().library->add(clip(QStringLiteral("Marine")));
        m_app->context().library->flush();
        m_window = m_app->openWindow(Screen::of(Screen::Kind::home));
        m_window->resize(900, 640);
        m_window->show();
    }

    // With the disk full: a new bookmark and a star, neither saved.
    void changeOnAFullDisk() {
        ASSERT_TRUE(testsupport::fillFilesystem(m_small.toStdString(), 0).has_value());
        m_app->context().bookmarks->add(QStringLiteral("Channel 16"), 156.8e6, DemodMode::nfm,
                                        12'500);
        Recording starred = m_app->context().library->items().front();
        starred.starred = true;
        m_app->context().library->update(starred);
        m_app->context().library->flush();
        StoreProblems& problems = StoreProblems::shared();
        ASSERT_TRUE(problems.isFailing(StoreProblems::Store::bookmarks));
        ASSERT_TRUE(problems.isFailing(StoreProblems::Store::library));
    }

    void freeRoom() { ASSERT_TRUE(QFile::remove(m_small + QStringLiteral("/filler"))); }

    // What the files hold, read afresh.
    static bool bookmarkSaved() {
        const BookmarkStore stored(BookmarkStore::defaultFilePath());
        return std::any_of(stored.items().begin(), stored.items().end(), [](const Bookmark& b) {
            return b.name == QStringLiteral("Channel 16");
        });
    }
    static bool starSaved() {
        const std::optional<QByteArray> bytes = readWholeFile(LibraryFile::defaultPath());
        if (!bytes) {
            return false;
        }
        const LibraryFile::Decoded stored = LibraryFile::decode(*bytes);
        return stored.items.size() == 1 && stored.items.front().starred;
    }

    bool closed() const { return m_window.isNull() || !m_window->isVisible(); }

    void finish() {
        spinUntil([&] { return m_window.isNull(); }, 2000);
        delete m_window.data();
        m_app.reset();
        StoreProblems::shared().takePending();
    }

    QString m_small;
    std::unique_ptr<testsupport::ScopedEnv> m_data;
    std::unique_ptr<SondrelixApp> m_app;
    QPointer<MainWindow> m_window;
};

#define REQUIRE_SMALL_DISK()                        \
    SONDRELIX_REQUIRE_CONDITION(!m_small.isEmpty(), \
                                "needs a small filesystem of its own (small-fs.sh)")

// Room again, but no change after it: quitting saves what was waiting, and asks nothing.
TEST_F(QuitOnAFullDisk, WhatWaitedIsSavedAtQuitOnceThereIsRoom) {
    REQUIRE_SMALL_DISK();
    open();
    changeOnAFullDisk();
    freeRoom();
    EXPECT_TRUE(m_window->close());
    EXPECT_EQ(m_window->unsavedQuestion(), nullptr);
    EXPECT_TRUE(bookmarkSaved());
    EXPECT_TRUE(starSaved());
    finish();
}

// Started again on a full disk and quit with nothing changed: nothing was written, so nothing is
// reported and nothing asked. (The bookmarks were written back as they were read, and the radio
// settings as they were, both failing: every start said the bookmarks could not be saved, and the
// quit asked about both.)
TEST_F(QuitOnAFullDisk, NothingChangedIsNeitherReportedNorAskedAbout) {
    REQUIRE_SMALL_DISK();
    open();
    EXPECT_TRUE(m_window->close());
    finish();
    ASSERT_TRUE(QFile::exists(BookmarkStore::defaultFilePath()));
    ASSERT_TRUE(testsupport::fillFilesystem(m_small.toStdString(), 0).has_value());

    m_app = makeShellApp();
    m_window = m_app->openWindow(Screen::of(Screen::Kind::home));
    m_window->resize(900, 640);
    m_window->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(m_app->context().bookmarks->items().size(), 1);
    EXPECT_TRUE(StoreProblems::shared().takePending().empty());
    EXPECT_TRUE(m_window->close());
    EXPECT_EQ(m_window->unsavedQuestion(), nullptr);
    EXPECT_TRUE(StoreProblems::shared().takePending().empty());
    freeRoom();
    finish();
}

// Still no room: the window stays and asks, naming each file and why; Cancel (the default, the
// Escape button) keeps it open, Try Again after making room saves and closes, and Quit Anyway
// closes with the change unsaved, as the person chose.
TEST_F(QuitOnAFullDisk, AFailingSaveIsAskedAboutBeforeTheWindowCloses) {
    REQUIRE_SMALL_DISK();
    open();
    changeOnAFullDisk();

    EXPECT_FALSE(m_window->close());
    QMessageBox* question = m_window->unsavedQuestion();
    ASSERT_NE(question, nullptr);
    EXPECT_TRUE(question->isVisible());
    // The radio settings, written at quit, find no room either.
    EXPECT_EQ(question->text(), QStringLiteral("Quit without saving your radio settings, "
                                               "bookmarks and recordings library?"));
    EXPECT_TRUE(question->informativeText().contains(
        BookmarkStore::defaultFilePath() + QStringLiteral(": No space left on device")));
    EXPECT_TRUE(question->informativeText().contains(LibraryFile::defaultPath()));
    ASSERT_NE(buttonTitled(question, QStringLiteral("Cancel")), nullptr);
    EXPECT_EQ(question->defaultButton(), buttonTitled(question, QStringLiteral("Cancel")));
    EXPECT_EQ(question->escapeButton(), buttonTitled(question, QStringLiteral("Cancel")));
    // Asking twice (Ctrl+Q again) brings up no second question.
    EXPECT_FALSE(m_window->close());
    EXPECT_EQ(m_window->unsavedQuestion(), question);

    buttonTitled(question, QStringLiteral("Cancel"))->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(m_window->unsavedQuestion(), nullptr);
    EXPECT_TRUE(m_window->isVisible());

    // Try Again while the disk is still full asks again.
    EXPECT_FALSE(m_window->close());
    const QPointer<QMessageBox> first = m_window->unsavedQuestion();
    ASSERT_NE(first, nullptr);
    buttonTitled(first, QString::fromLatin1(QuitRules::kTryAgain))->click();
    ASSERT_TRUE(spinUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return first.isNull() && m_window->unsavedQuestion() != nullptr;
    }));
    EXPECT_TRUE(m_window->isVisible());

    // Room made, Try Again saves everything and closes.
    freeRoom();
    buttonTitled(m_window->unsavedQuestion(), QString::fromLatin1(QuitRules::kTryAgain))->click();
    ASSERT_TRUE(spinUntil([&] { return closed(); }));
    EXPECT_TRUE(bookmarkSaved());
    EXPECT_TRUE(starSaved());
    finish();
}

TEST_F(QuitOnAFullDisk, QuitAnywayClosesWithTheChangeUnsaved) {
    REQUIRE_SMALL_DISK();
    open();
    changeOnAFullDisk();
    EXPECT_FALSE(m_window->close());
    ASSERT_NE(m_window->unsavedQuestion(), nullptr);
    buttonTitled(m_window->unsavedQuestion(), QStringLiteral("Quit Anyway"))->click();
    ASSERT_TRUE(spinUntil([&] { return closed(); }));
    EXPECT_FALSE(bookmarkSaved());
    freeRoom();
    finish();
}

}  // namespace

// SPDX-License-Identifier: MIT
#include "core/common/atomic_file.h"

#include <cerrno>
#include <csignal>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "scoped_env.h"

TEST(AtomicFile, FailedWriteLeavesPreviousFile) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("store.json"));
    ASSERT_TRUE(writeFileAtomically(path, QByteArray("first")));
    EXPECT_EQ(readWholeFile(path), QByteArray("first"));

    AtomicFileTesting::failNextWrites(1);
    QString error;
    EXPECT_FALSE(writeFileAtomically(path, QByteArray("second"), &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(readWholeFile(path), QByteArray("first"));
    // No temporary file is left behind.
    EXPECT_EQ(QDir(QString::fromStdString(dir.path())).entryList(QDir::Files).size(), 1);

    EXPECT_TRUE(writeFileAtomically(path, QByteArray("third")));
    EXPECT_EQ(readWholeFile(path), QByteArray("third"));
}

// Reading tells a file that is not there (a first start) from one that is there but cannot be
// read, which no store may take for a first start.
TEST(AtomicFile, MissingFolderFailsAndMissingFileReadsAsNone) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("no/such/folder/store.json"));
    EXPECT_FALSE(writeFileAtomically(path, QByteArray("x")));
    QString error = QStringLiteral("stale");
    EXPECT_EQ(readWholeFile(path, &error), std::nullopt);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(readWholeFile(QString::fromStdString(dir.path()), &error), std::nullopt);
    EXPECT_EQ(error, qt_error_string(EISDIR));
}

// A store left with a mode that shuts its owner out (000) is not written back that way: the new
// file gets the usual permissions, so the next start reads what was saved.
TEST(AtomicFile, AModeThatShutsOutTheOwnerIsNotKept) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("store.json"));
    ASSERT_TRUE(writeFileAtomically(path, QByteArray("old")));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    const mode_t umask = ::umask(022);
    ::umask(umask);

    ASSERT_TRUE(writeFileAtomically(path, QByteArray("new")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~umask);
    EXPECT_EQ(readWholeFile(path), QByteArray("new"));
}

TEST(AtomicFile, DamagedStoresAreSetAsideWithoutReplacingEarlierOnes) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("store.json"));
    EXPECT_EQ(setAsideDamaged(path), std::nullopt);  // nothing there

    ASSERT_TRUE(writeFileAtomically(path, QByteArray("first")));
    EXPECT_EQ(setAsideDamaged(path), path + QStringLiteral(".damaged"));
    ASSERT_TRUE(writeFileAtomically(path, QByteArray("second")));
    EXPECT_EQ(setAsideDamaged(path), path + QStringLiteral(".damaged-2"));

    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(readWholeFile(path + QStringLiteral(".damaged")), QByteArray("first"));
    EXPECT_EQ(readWholeFile(path + QStringLiteral(".damaged-2")), QByteArray("second"));
}

namespace {

QString g_syncedTarget;
QStringList g_syncs;  // "<folder>|<content of the target at that moment>"

void recordSync(const QString& folder) {
    g_syncs.append(folder + QLatin1Char('|')
                   + QString::fromUtf8(readWholeFile(g_syncedTarget).value_or("<missing>")));
}

}  // namespace

// The folder is synced after the rename (the target already holds the new bytes), so a power cut
// cannot bring back the old file; a write that fails syncs nothing.
TEST(AtomicFile, FolderIsSyncedAfterTheRename) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    g_syncedTarget = folder + QStringLiteral("/store.json");
    g_syncs.clear();
    AtomicFileTesting::setFolderSyncObserver(&recordSync);
    ASSERT_TRUE(writeFileAtomically(g_syncedTarget, QByteArray("one")));
    AtomicFileTesting::failNextWrites(1);
    EXPECT_FALSE(writeFileAtomically(g_syncedTarget, QByteArray("lost")));
    ASSERT_TRUE(writeFileAtomically(g_syncedTarget, QByteArray("two")));
    AtomicFileTesting::setFolderSyncObserver(nullptr);
    EXPECT_EQ(g_syncs,
              (QStringList{folder + QStringLiteral("|one"), folder + QStringLiteral("|two")}));
}

// Writing replaces the file a link points to (the link stays) and keeps an existing file's
// permissions: a private store stays private.
TEST(AtomicFile, KeepsLinksAndPermissions) {
    testsupport::TempDir dir;
    const QString real = QString::fromStdString(dir.file("real.json"));
    const QString link = QString::fromStdString(dir.file("link.json"));
    ASSERT_TRUE(writeFileAtomically(real, QByteArray("old")));
    ASSERT_TRUE(QFile::setPermissions(real, QFile::ReadOwner | QFile::WriteOwner));
    ASSERT_TRUE(QFile::link(real, link));

    ASSERT_TRUE(writeFileAtomically(link, QByteArray("new")));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readWholeFile(real), QByteArray("new"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(real).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Only the writer's own temporary files beside the named stores go; everything that merely looks
// like one stays.
TEST(AtomicFile, StaleTemporaryFilesOfOurStoresAreRemoved) {
    testsupport::TempDir dir;
    const QString data = QString::fromStdString(dir.file("data"));
    const QString config = QString::fromStdString(dir.file("config"));
    QDir().mkpath(data);
    QDir().mkpath(config);
    struct Row {
        const char* name;
        bool removed;
    };
    const Row rows[] = {
        {"data/settings.json.saving-Ab3xYz",      true },
        {"data/bookmarks.json.saving-000000",     true },
        {"config/preferences.json.saving-qWeRtY", true },
        {"data/settings.json",                    false},
        {"data/settings.json.backup",             false},
        {"data/settings.json.damaged",            false},
        {"data/settings.json.AbCdEf",             false},
        {"data/settings.json.saving-Ab3xY",       false},
        {"data/settings.json.saving-Ab3xYz7",     false},
        {"data/settings.json.saving-Ab3x.z",      false},
        {"data/xsettings.json.saving-Ab3xYz",     false},
        {"data/notes.json.saving-Ab3xYz",         false},
        {"config/settings.json.saving-Ab3xYz",    false},
    };
    for (const Row& row : rows) {
        ASSERT_TRUE(writeFileAtomically(QString::fromStdString(dir.file(row.name)), "x"));
    }
    // A folder and a link of the right form are not files of ours either.
    ASSERT_TRUE(QDir().mkpath(data + QStringLiteral("/library.json.saving-Folder")));
    ASSERT_TRUE(QFile::link(data + QStringLiteral("/settings.json"),
                            data + QStringLiteral("/library.json.saving-LinkAb")));

    const QStringList removed = removeStaleTemporaryFiles(
        {data + QStringLiteral("/settings.json"), data + QStringLiteral("/bookmarks.json"),
         data + QStringLiteral("/library.json"), config + QStringLiteral("/preferences.json")});
    EXPECT_EQ(removed.size(), 3);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString path = QString::fromStdString(dir.file(row.name));
        EXPECT_EQ(QFile::exists(path), !row.removed);
        EXPECT_EQ(removed.contains(path), row.removed);
    }
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/library.json.saving-Folder")).isDir());
    EXPECT_TRUE(QFileInfo(data + QStringLiteral("/library.json.saving-LinkAb")).isSymLink());
}

// A process killed while it writes (here by the file size limit's own signal) leaves its
// temporary file and an intact store; the clean-up finds exactly that file.
TEST(AtomicFile, WhatAKilledWriteLeavesIsCleanedUp) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QString path = folder + QStringLiteral("/bookmarks.json");
    ASSERT_TRUE(writeFileAtomically(path, QByteArray("[]")));
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit noCore{0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        const rlimit small{64, 64};
        ::setrlimit(RLIMIT_FSIZE, &small);
        std::signal(SIGXFSZ, SIG_DFL);
        writeFileAtomically(path, QByteArray(4096, 'x'));
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGXFSZ);
    EXPECT_EQ(readWholeFile(path), QByteArray("[]"));
    const QStringList left = QDir(folder).entryList(QDir::Files);
    ASSERT_EQ(left.size(), 2) << left.join(QLatin1Char(' ')).toStdString();

    EXPECT_EQ(removeStaleTemporaryFiles({path}).size(), 1);
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList{QStringLiteral("bookmarks.json")});
}

// SPDX-License-Identifier: MIT
#include "core/common/atomic_file.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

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

TEST(AtomicFile, MissingFolderFailsAndMissingFileReadsAsNone) {
    testsupport::TempDir dir;
    const QString path = QString::fromStdString(dir.file("no/such/folder/store.json"));
    EXPECT_FALSE(writeFileAtomically(path, QByteArray("x")));
    EXPECT_EQ(readWholeFile(path), std::nullopt);
    EXPECT_EQ(readWholeFile(QString::fromStdString(dir.path())), std::nullopt);  // a folder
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

// SPDX-License-Identifier: MIT
// Every store on a real filesystem full to the last page (a small tmpfs of the test's own, made
// by testing/conditions/small-fs.sh): what becomes of a change that cannot be saved.
#include <cerrno>
#include <chrono>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "conditions.h"
#include "core/common/atomic_file.h"
#include "core/common/save_retry.h"
#include "every_store.h"
#include "scoped_env.h"

namespace {

using Kind = StoreProblems::Kind;

// Runs the event loop until `done` holds; false when it still does not after a generous while.
template <typename Done>
bool runUntil(Done done) {
    const QDeadlineTimer deadline(std::chrono::seconds(30));
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::yieldCurrentThread();
    }
    return done();
}

// Each store in a folder of its own on the small filesystem; a paired station to rename is there
// when nothing else is.
class StoresOnAFullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        storetest::app();
        const std::optional<std::string> small = testsupport::smallFilesystem();
        SONDRELIX_REQUIRE_CONDITION(small.has_value(),
                                    "needs a small filesystem of its own (small-fs.sh)");
        m_small = QString::fromStdString(*small);
    }

    QString m_small;
    const testsupport::ScopedEnv m_station{"SONDRELIX_DEBUG_STATION", "127.0.0.1:9"};
};

// A change the disk has no room for is reported once, with the store's file and the system's
// reason, and the file keeps the last change that was saved; once there is room again, the next
// change saves everything the store holds and withdraws the report.
TEST_F(StoresOnAFullDisk, AFailedSaveIsReportedOnceAndLosesNothing) {
    StoreProblems& problems = StoreProblems::shared();
    for (const storetest::StoreKind& kind : storetest::everyStore(true)) {
        SCOPED_TRACE(kind.name);
        const QString path = storetest::fileInOwnFolder(m_small, kind, QStringLiteral(".d"));
        ASSERT_FALSE(path.isEmpty());
        const QString folder = QFileInfo(path).path();
        problems.takePending();
        {
            const std::unique_ptr<storetest::OpenStore> store = kind.open(path);
            store->change(0);
            const std::optional<QByteArray> saved = readWholeFile(path);
            ASSERT_TRUE(saved.has_value());
            ASSERT_TRUE(testsupport::fillFilesystem(folder.toStdString(), 0).has_value());

            store->change(1);
            store->change(2);
            const std::vector<StoreProblems::Report> reports = problems.takePending();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0].kind, Kind::saveFailed);
            EXPECT_EQ(reports[0].store, kind.store);
            EXPECT_EQ(reports[0].path, path);
            EXPECT_EQ(reports[0].reason, qt_error_string(ENOSPC));
            EXPECT_TRUE(problems.isFailing(kind.store));
            EXPECT_EQ(readWholeFile(path), saved);
            EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.saving-*")}).isEmpty());

            ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/filler")));
            store->change(3);
            EXPECT_FALSE(problems.isFailing(kind.store));
            EXPECT_TRUE(problems.takePending().empty());
        }
        EXPECT_EQ(kind.open(path)->last(), 3);
        EXPECT_TRUE(QDir(folder).removeRecursively());
    }
}

// The last change before the disk filled up is not lost when no other change follows: each store
// saves again by itself a little after a failed save, at the same pace however long the disk
// stays full, and succeeds once there is room. (The radio settings are written only when the
// program quits, which asks about a save that fails.)
TEST_F(StoresOnAFullDisk, AFailedSaveIsMadeAgainOnceThereIsRoom) {
    StoreProblems& problems = StoreProblems::shared();
    SaveRetry::shared().setWait(std::chrono::milliseconds(20));
    for (const storetest::StoreKind& kind : storetest::everyStore(false)) {
        if (kind.store == StoreProblems::Store::settings) {
            continue;
        }
        SCOPED_TRACE(kind.name);
        const QString path = storetest::fileInOwnFolder(m_small, kind, QStringLiteral(".retry"));
        ASSERT_FALSE(path.isEmpty());
        const QString folder = QFileInfo(path).path();
        {
            const std::unique_ptr<storetest::OpenStore> store = kind.open(path);
            store->change(0);
            const std::optional<QByteArray> saved = readWholeFile(path);
            ASSERT_TRUE(saved.has_value());
            int failures = 0;
            const QMetaObject::Connection counting = QObject::connect(
                &problems, &StoreProblems::failed,
                [&](StoreProblems::Store failed) { failures += failed == kind.store ? 1 : 0; });
            ASSERT_TRUE(testsupport::fillFilesystem(folder.toStdString(), 0).has_value());
            store->change(1);
            // Tried again by itself while the disk is still full: the file keeps the last saved
            // change, and no temporary file is left. A dozen tries: had the wait doubled after
            // each, they would take more than a minute.
            EXPECT_TRUE(runUntil([&] { return failures >= 12; }));
            QObject::disconnect(counting);
            EXPECT_TRUE(problems.isFailing(kind.store));
            EXPECT_EQ(readWholeFile(path), saved);
            EXPECT_TRUE(QDir(folder).entryList({QStringLiteral("*.saving-*")}).isEmpty());

            ASSERT_TRUE(QFile::remove(folder + QStringLiteral("/filler")));
            EXPECT_TRUE(runUntil([&] { return !problems.isFailing(kind.store); }));
            problems.takePending();
        }
        EXPECT_EQ(kind.open(path)->last(), 1);
        EXPECT_TRUE(QDir(folder).removeRecursively());
    }
    SaveRetry::shared().setWait(SaveRetry::kWait);
}

}  // namespace

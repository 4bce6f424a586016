// SPDX-License-Identifier: MIT
// Every store whose file is damaged: cut off in the middle of a write that another program or a
// full disk spoiled, or not the store's text at all.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "every_store.h"
#include "scoped_env.h"

namespace {

using Kind = StoreProblems::Kind;

// The damaged file goes aside as it was and is reported with where it now is, whatever the
// store; the store's next change starts a new file and leaves the damaged one alone.
TEST(DamagedStores, AreSetAsideAsTheyWereAndReported) {
    storetest::app();
    const testsupport::ScopedEnv station("SONDRELIX_DEBUG_STATION", "127.0.0.1:9");
    const testsupport::TempDir dir;
    StoreProblems& problems = StoreProblems::shared();
    for (const storetest::StoreKind& kind : storetest::everyStore(false)) {
        for (const bool cutOff : {true, false}) {
            SCOPED_TRACE(std::string(kind.name) + (cutOff ? ", cut off" : ", not its text"));
            const QString path = storetest::fileInOwnFolder(
                QString::fromStdString(dir.path()), kind,
                cutOff ? QStringLiteral(".cut") : QStringLiteral(".png"));
            ASSERT_FALSE(path.isEmpty());
            const std::optional<QByteArray> original = storetest::savedChange(kind, path, 7);
            ASSERT_TRUE(original.has_value());
            const QByteArray damaged =
                cutOff ? original->left(original->size() / 2) : QByteArray("\x89PNG\r\n\x1a\n", 8);
            ASSERT_TRUE(writeFileAtomically(path, damaged));
            problems.takePending();

            const storetest::Reopened reopened = storetest::reopenAndChange(kind, path);
            EXPECT_EQ(reopened.held, std::nullopt);
            ASSERT_EQ(reopened.reports.size(), 1u);
            EXPECT_EQ(reopened.reports[0].kind, Kind::setAside);
            EXPECT_EQ(reopened.reports[0].store, kind.store);
            const QString aside = reopened.reports[0].path;
            EXPECT_TRUE(aside.startsWith(path + QLatin1Char('.'))) << aside.toStdString();
            EXPECT_EQ(readWholeFile(aside), damaged);
            EXPECT_EQ(kind.open(path)->last(), 1);
            EXPECT_TRUE(problems.takePending().empty());
        }
    }
}

}  // namespace

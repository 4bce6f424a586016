// SPDX-License-Identifier: MIT
// Every store whose file is there but cannot be opened: a file of mode 000 (with file modes
// binding, as for an ordinary user: testing/conditions/no-file-override.sh drops root's override)
// or a folder in its place.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "conditions.h"
#include "core/common/atomic_file.h"
#include "every_store.h"
#include "scoped_env.h"

namespace {

using Kind = StoreProblems::Kind;

// The store starts empty, as for a first start, but the file goes aside first and is reported
// with where it now is; the first change starts a new file with the usual permissions, and what
// the person had is still there, untouched.
TEST(UnreadableStores, AreSetAsideReportedAndNeverReplaced) {
    storetest::app();
    SONDRELIX_REQUIRE_CONDITION(testsupport::fileModesBind(),
                                "file modes must bind (no-file-override.sh as root)");
    const mode_t umask = ::umask(022);
    ::umask(umask);
    const testsupport::ScopedEnv station("SONDRELIX_DEBUG_STATION", "127.0.0.1:9");
    const testsupport::TempDir dir;
    StoreProblems& problems = StoreProblems::shared();
    for (const storetest::StoreKind& kind : storetest::everyStore(false)) {
        for (const bool asFolder : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (asFolder ? ", a folder" : ", mode 000"));
            const QString path = storetest::fileInOwnFolder(
                QString::fromStdString(dir.path()), kind,
                asFolder ? QStringLiteral(".folder") : QStringLiteral(".0"));
            ASSERT_FALSE(path.isEmpty());
            const std::optional<QByteArray> original = storetest::savedChange(kind, path, 7);
            ASSERT_TRUE(original.has_value());
            const QString inside = path + QStringLiteral("/kept");
            if (asFolder) {
                ASSERT_TRUE(QFile::remove(path));
                ASSERT_TRUE(QDir().mkpath(path));
                ASSERT_TRUE(writeFileAtomically(inside, *original));
            } else {
                ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
            }
            problems.takePending();

            const storetest::Reopened reopened = storetest::reopenAndChange(kind, path);
            EXPECT_EQ(reopened.held, std::nullopt);
            ASSERT_EQ(reopened.reports.size(), 1u);
            EXPECT_EQ(reopened.reports[0].kind, Kind::unreadable);
            EXPECT_EQ(reopened.reports[0].store, kind.store);
            EXPECT_FALSE(reopened.reports[0].reason.isEmpty());
            const QString aside = reopened.reports[0].path;
            EXPECT_TRUE(aside.startsWith(path + QLatin1Char('.'))) << aside.toStdString();

            if (asFolder) {
                EXPECT_EQ(readWholeFile(aside + QStringLiteral("/kept")), original);
            } else {
                ASSERT_EQ(::chmod(QFile::encodeName(aside).constData(), 0600), 0);
                EXPECT_EQ(readWholeFile(aside), original);
            }
            struct stat info {};
            ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
            EXPECT_TRUE(S_ISREG(info.st_mode));
            // The stations' file is private whatever the umask.
            const mode_t usual =
                kind.store == StoreProblems::Store::stations ? 0600 : 0666 & ~umask;
            EXPECT_EQ(info.st_mode & 0777, usual);
            EXPECT_EQ(kind.open(path)->last(), 1);
            EXPECT_TRUE(problems.takePending().empty());
        }
    }
}

}  // namespace

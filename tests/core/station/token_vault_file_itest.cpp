// SPDX-License-Identifier: MIT
// Without a Secret Service the keys go to an owner-only file, never anywhere readable by others.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/common/atomic_file.h"
#include "core/station/file_token_vault.h"
#include "core/station/token_vault.h"
#include "scoped_env.h"
#include "station_test_support.h"

namespace {

// Exercises the file-backed key vault in a temporary folder, first through the factory and then
// directly. Permissions are read back from the file system, not asked of the vault: modeOf keeps
// the nine permission bits and gives 0 when stat fails, so a missing path can't pass for 0600 or
// 0700. The factory is expected to pick the file here, which is why main sets the bus address
// before the application object is made.
mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

TEST(FileTokenVault, OwnerOnlyFromTheStart) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const auto vault = makeDefaultTokenVault(folder);
    ASSERT_EQ(vault->kind(), QStringLiteral("file"));
    ASSERT_TRUE(vault->write(QStringLiteral("a"), QStringLiteral("ka")));
    ASSERT_TRUE(vault->write(QStringLiteral("b"), QStringLiteral("kb")));
    // A second vault over the same folder, used to learn where the keys lie.
    const FileTokenVault file(folder);
    EXPECT_EQ(modeOf(folder + QStringLiteral("/Private")), 0700u);
    EXPECT_EQ(modeOf(file.filePath()), 0600u);
    EXPECT_EQ(vault->read(QStringLiteral("a")), QStringLiteral("ka"));
    vault->remove(QStringLiteral("a"));
    // Removing one key must leave its neighbour in the same file readable.
    EXPECT_FALSE(vault->read(QStringLiteral("a")).has_value());
    EXPECT_EQ(vault->read(QStringLiteral("b")), QStringLiteral("kb"));

    // Widened by hand: made owner-only again by the next write.
    ::chmod(QFile::encodeName(file.filePath()).constData(), 0644);
    ASSERT_TRUE(vault->write(QStringLiteral("c"), QStringLiteral("kc")));
    EXPECT_EQ(modeOf(file.filePath()), 0600u);
}

TEST(FileTokenVault, ADamagedFileHoldsNoKeysAndIsReplaced) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    FileTokenVault vault(folder);
    // Nothing has been written through the vault yet, so its folder is made by hand.
    QDir().mkpath(folder + QStringLiteral("/Private"));
    // An array that is never closed: it fails as JSON before its type matters.
    ASSERT_TRUE(writeFileAtomically(vault.filePath(), "[not an object"));
    EXPECT_FALSE(vault.read(QStringLiteral("a")).has_value());
    ASSERT_TRUE(vault.write(QStringLiteral("a"), QStringLiteral("ka")));
    EXPECT_EQ(vault.read(QStringLiteral("a")), QStringLiteral("ka"));
}

}  // namespace

int main(int argc, char** argv) {
    // No session bus at all, whatever the machine running the test offers.
    setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sondrelix-no-bus", 1);
    stationtest::app();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

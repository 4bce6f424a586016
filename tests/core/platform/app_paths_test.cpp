// SPDX-License-Identifier: MIT
#include "core/platform/app_paths.h"

#include <clocale>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/platform/preference_store.h"
#include "scoped_env.h"

namespace {

// Each test gets its own XDG folders (the runner already isolates the program as a whole).
class AppPathsTest : public ::testing::Test {
protected:
    QString root() const { return QString::fromStdString(m_dir.path()); }
    QString data() const { return root() + QStringLiteral("/data"); }
    QString music() const { return root() + QStringLiteral("/music"); }
    // The folders are made first because the former ones do not exist in a fresh test directory.
    // ASSERT_TRUE needs a function returning void, and a failure here leaves only touch(): the
    // calling test runs on.
    void touch(const QString& path) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        ASSERT_TRUE(writeFileAtomically(path, QByteArray("x")));
    }

    // Must stay above the three variables, which build their values from its path: members are
    // initialised in the order they are declared. They are destroyed in reverse, so the directory
    // object also outlives them.
    testsupport::TempDir m_dir;
    testsupport::ScopedEnv m_data{"XDG_DATA_HOME", m_dir.path() + "/data"};
    testsupport::ScopedEnv m_config{"XDG_CONFIG_HOME", m_dir.path() + "/config"};
    testsupport::ScopedEnv m_music{"XDG_MUSIC_DIR", m_dir.path() + "/music"};
};

}  // namespace

TEST_F(AppPathsTest, FoldersFollowXdgAndAreCreated) {
    // The call both names the folder and creates it, which is why the next line can find it on
    // disk.
    EXPECT_EQ(AppPaths::support(), data() + QStringLiteral("/Sondrelix"));
    EXPECT_TRUE(QFileInfo(data() + QStringLiteral("/Sondrelix")).isDir());
    EXPECT_EQ(AppPaths::recordings(), music() + QStringLiteral("/Sondrelix Recordings"));
    EXPECT_TRUE(QFileInfo(AppPaths::recordings()).isDir());
    EXPECT_EQ(AppPaths::thumbnails(), data() + QStringLiteral("/Sondrelix/Thumbnails"));
    EXPECT_TRUE(QFileInfo(AppPaths::thumbnails()).isDir());
}

TEST_F(AppPathsTest, FormerFoldersMoveOnlyWhenTheNewOnesAreMissing) {
    // Both former folders have to be in place before the first call to support() or recordings().
    // Those calls create the new folders, and once a new one exists the former one is no longer
    // moved.
    touch(data() + QStringLiteral("/Tindroma/settings.json"));
    touch(music() + QStringLiteral("/Tindroma Recordings/clip.wav"));
    EXPECT_TRUE(QFileInfo::exists(AppPaths::support() + QStringLiteral("/settings.json")));
    EXPECT_FALSE(QFileInfo::exists(data() + QStringLiteral("/Tindroma")));
    EXPECT_TRUE(QFileInfo::exists(AppPaths::recordings() + QStringLiteral("/clip.wav")));

    // Both present: nothing moves and the former folder stays.
    touch(data() + QStringLiteral("/Tindroma/old.json"));
    // Called only for its effect on the disk. The new folder exists since the first move, so this
    // is the case where both are present.
    AppPaths::support();
    EXPECT_TRUE(QFileInfo::exists(data() + QStringLiteral("/Tindroma/old.json")));
    EXPECT_FALSE(QFileInfo::exists(AppPaths::support() + QStringLiteral("/old.json")));
}

TEST_F(AppPathsTest, PreferencesMigrateOnceWithoutOverwriting) {
    const QString former = AppPaths::formerPreferenceFile();
    EXPECT_EQ(former, root() + QStringLiteral("/config/Tindroma/preferences.json"));
    QDir().mkpath(QFileInfo(former).absolutePath());
    ASSERT_TRUE(writeFileAtomically(former, R"({"transcribeClips":true,"volume":0.3})"));
    PreferenceStore store(root() + QStringLiteral("/config/Sondrelix/preferences.json"));
    // Stored before the migration so that the two files disagree on the volume, 0.8 against 0.3,
    // while transcribeClips exists only in the former one. One key must be kept and the other
    // copied.
    store.setDouble("volume", 0.8);

    AppPaths::migrateDefaults(store, former);
    EXPECT_EQ(store.boolValue("transcribeClips"), true);
    EXPECT_EQ(store.doubleValue("volume"), 0.8);  // the current value wins
    EXPECT_EQ(store.boolValue("migratedFromTindroma"), true);

    // A second call changes nothing even though the former file changed meanwhile.
    ASSERT_TRUE(writeFileAtomically(former, R"({"sidebar.showBands":false})"));
    // The flag set by the first call is what stops this one. Without it the new key would be
    // copied, as nothing in the store conflicts with it.
    AppPaths::migrateDefaults(store, former);
    EXPECT_FALSE(store.hasStoredValue("sidebar.showBands"));

    // Without a former file the flag is still set.
    PreferenceStore fresh(root() + QStringLiteral("/other.json"));
    AppPaths::migrateDefaults(fresh, root() + QStringLiteral("/none.json"));
    EXPECT_EQ(fresh.boolValue("migratedFromTindroma"), true);
}

TEST(AppInfo, VersionFallsBackToDev) {
    QCoreApplication::setApplicationVersion(QString());
    EXPECT_EQ(AppInfo::version(), QStringLiteral("dev"));
    QCoreApplication::setApplicationVersion(QStringLiteral("1.4.2"));
    EXPECT_EQ(AppInfo::version(), QStringLiteral("1.4.2"));
    // The version belongs to the whole process, so it is cleared again for tests that run later.
    QCoreApplication::setApplicationVersion(QString());
}

TEST(Recordings, StampIgnoresTheUserLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));  // native digits
    // The 900 milliseconds are dropped, not rounded up: the stamp ends in 07, not 08. An afternoon
    // hour also shows that the 24-hour clock is used.
    const QDateTime afternoon(QDate(2024, 5, 1), QTime(14, 3, 7, 900), Qt::LocalTime);
    EXPECT_EQ(Recordings::stamp(afternoon), QStringLiteral("2024-05-01 14.03.07"));
    const QDateTime morning(QDate(2024, 12, 31), QTime(0, 0, 0), Qt::LocalTime);
    EXPECT_EQ(Recordings::stamp(morning), QStringLiteral("2024-12-31 00.00.00"));
    // The same instant given in UTC must be turned back into local time. One hour east of UTC it
    // reads 23:00 on 30 December, yet the stamp still has to say midnight on the 31st.
    EXPECT_EQ(Recordings::stamp(morning.toUTC()), QStringLiteral("2024-12-31 00.00.00"));
    // Both locale settings are process-wide and would otherwise reach the tests that follow.
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, "C");
}

TEST(Recordings, UniqueFileNameNeverReusesAnExistingName) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QStringList wav{QStringLiteral(".wav")};
    // The stem holds dots of its own. The number must go between the whole stem and the extension,
    // not before the first dot, which would split the time.
    const QString stem = QStringLiteral("2024-05-01 14.03.07 Radio");
    EXPECT_EQ(Recordings::uniqueFileName(folder, stem, wav), stem + QStringLiteral(".wav"));
    writeFileAtomically(folder + QLatin1Char('/') + stem + QStringLiteral(".wav"), "x");
    EXPECT_EQ(Recordings::uniqueFileName(folder, stem, wav), stem + QStringLiteral(" (2).wav"));
    writeFileAtomically(folder + QLatin1Char('/') + stem + QStringLiteral(" (2).wav"), "x");
    EXPECT_EQ(Recordings::uniqueFileName(folder, stem, wav), stem + QStringLiteral(" (3).wav"));
    // Only the metadata sibling exists: the pair still needs a new name.
    const QStringList sigmf{QStringLiteral(".sigmf-data"), QStringLiteral(".sigmf-meta")};
    writeFileAtomically(folder + QStringLiteral("/band.sigmf-meta"), "x");
    // A name counts as free only if it is free with every suffix in the list. The returned name
    // carries the first suffix, here the data file's.
    EXPECT_EQ(Recordings::uniqueFileName(folder, QStringLiteral("band"), sigmf),
              QStringLiteral("band (2).sigmf-data"));
}

// Choosing a name and creating the file are two steps; another recording can take the name in
// between. Its file is left alone and the next free name is used.
TEST(Recordings, CreateUniqueFileTakesTheNextNameOnAClash) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    const QStringList wav{QStringLiteral(".wav")};
    QStringList tried;
    const auto createExclusively = [&](const QString& path) {
        tried << QFileInfo(path).fileName();
        // The competing file appears after the name was chosen but before it is opened, which is
        // the moment the race is about. Only the first attempt is disturbed, so the second can
        // succeed.
        if (tried.size() == 1) {
            writeFileAtomically(path, "the other recording");  // wins the race
        }
        QFile file(path);
        // NewOnly makes the open fail when the file exists. Without it, WriteOnly would empty the
        // other recording.
        return file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    };
    EXPECT_EQ(Recordings::createUniqueFile(folder, QStringLiteral("clip"), wav, createExclusively),
              QStringLiteral("clip (2).wav"));
    // Exactly two attempts: the clashing name is not tried twice and no number is skipped.
    EXPECT_EQ(tried, (QStringList{QStringLiteral("clip.wav"), QStringLiteral("clip (2).wav")}));
    EXPECT_EQ(readWholeFile(folder + QStringLiteral("/clip.wav")),
              QByteArray("the other recording"));

    // A failure that is not a clash is not retried.
    int calls = 0;
    // In a missing folder every name looks free and every open fails, so retrying on any failure
    // would never end. The call gives up after the first attempt and returns no name.
    EXPECT_EQ(Recordings::createUniqueFile(
                  folder + QStringLiteral("/missing"), QStringLiteral("clip"), wav,
                  [&](const QString& path) {
                      ++calls;
                      return QFile(path).open(QIODevice::WriteOnly | QIODevice::NewOnly);
                  }),
              std::nullopt);
    EXPECT_EQ(calls, 1);
}

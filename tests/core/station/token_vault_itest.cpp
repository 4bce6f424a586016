// SPDX-License-Identifier: MIT
// Keys in the desktop keyring. The program starts itself again on a private session bus with a
// gnome-keyring daemon unlocked for a temporary home (dbus-run-session, gnome-keyring-daemon
// --unlock fed an empty line); where either is missing the tests are skipped, naming why.
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/common/atomic_file.h"
#include "core/platform/preference_store.h"
#include "core/station/file_token_vault.h"
#include "core/station/keyring_token_vault.h"
#include "core/station/station_store.h"
#include "scoped_env.h"
#include "station_fakes.h"
#include "station_test_support.h"

namespace {

const char* g_skipReason = nullptr;

class Keyring : public ::testing::Test {
protected:
    void SetUp() override {
        if (g_skipReason) {
            GTEST_SKIP() << g_skipReason;
        }
        stationtest::app();
        if (!secretServiceAvailable()) {
            GTEST_SKIP() << "no Secret Service answered on the private session bus";
        }
    }
};

TEST_F(Keyring, TokensRoundTripThroughTheSecretService) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    auto vault = makeDefaultTokenVault(folder);
    ASSERT_EQ(vault->kind(), QStringLiteral("keyring"));
    EXPECT_FALSE(vault->read(QStringLiteral("station-7")).has_value());
    ASSERT_TRUE(vault->write(QStringLiteral("station-7"), QStringLiteral("tok-1")));
    ASSERT_TRUE(vault->write(QStringLiteral("station-7"), QStringLiteral("tok-2")));
    EXPECT_EQ(vault->read(QStringLiteral("station-7")), QStringLiteral("tok-2"));
    // Another vault (another run of the program) sees the same item.
    KeyringTokenVault again;
    EXPECT_EQ(again.read(QStringLiteral("station-7")), QStringLiteral("tok-2"));
    vault->remove(QStringLiteral("station-7"));
    EXPECT_FALSE(again.read(QStringLiteral("station-7")).has_value());
    // Nothing went to the file fallback or to QtKeychain's settings file.
    EXPECT_FALSE(QFile::exists(FileTokenVault(folder).filePath()));
}

TEST_F(Keyring, AStoreKeepsItsKeysThereAcrossRuns) {
    testsupport::TempDir dir;
    const QString folder = QString::fromStdString(dir.path());
    PreferenceStore preferences(QString::fromStdString(dir.file("preferences.json")));
    ASSERT_TRUE(writeFileAtomically(folder + QStringLiteral("/stations.json"), R"([
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"kr-a","name":"Roof","port":8457,
       "token":"legacy-key"}])"));
    stationtest::RecordingNotifier notifier;
    auto makeStore = [&] {
        StationStore::Setup setup;
        setup.preferences = &preferences;
        setup.supportFolder = folder;
        setup.notifier = &notifier;
        setup.discovery = false;
        return std::make_unique<StationStore>(std::move(setup));
    };
    {
        auto store = makeStore();
        EXPECT_EQ(store->tokenVault().kind(), QStringLiteral("keyring"));
        EXPECT_EQ(store->stations()[0].token, QStringLiteral("legacy-key"));
    }
    EXPECT_FALSE(readWholeFile(folder + QStringLiteral("/stations.json"))->contains("legacy-key"));
    auto store = makeStore();
    EXPECT_EQ(store->stations()[0].token, QStringLiteral("legacy-key"));
    store->forget(store->stations()[0]);
    EXPECT_FALSE(KeyringTokenVault().read(QStringLiteral("kr-a")).has_value());
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("SONDRELIX_KEYRING_SESSION")) {
        setenv("SONDRELIX_KEYRING_SESSION", "1", 1);
        // A home of its own, so the login keyring made here is thrown away afterwards.
        char home[] = "/tmp/sondrelix-keyring-XXXXXX";
        if (mkdtemp(home)) {
            setenv("HOME", home, 1);
            setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
            unsetenv("XDG_RUNTIME_DIR");
        }
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--"),
                                const_cast<char*>("sh"), const_cast<char*>("-c"),
                                const_cast<char*>("echo '' | gnome-keyring-daemon --unlock "
                                                  "--components=secrets >/dev/null 2>&1; "
                                                  "\"$0\" \"$@\"; rc=$?; rm -rf \"$HOME\"; "
                                                  "exit $rc")};
        for (int i = 0; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        g_skipReason =
            "dbus-run-session is not available: the keyring tests need a private "
            "session bus";
    } else if (access("/usr/bin/gnome-keyring-daemon", X_OK) != 0) {
        g_skipReason = "gnome-keyring-daemon is not installed";
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

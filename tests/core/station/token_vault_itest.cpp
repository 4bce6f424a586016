// SPDX-License-Identifier: MIT
// Keys in the desktop keyring, against the real gnome-keyring daemon: one that takes them, one
// without a keyring to put them in, and one whose keyring stays locked. The program starts itself
// again on a private session bus that can start no service by itself, so no prompter can show
// the prompts the daemon raises ("new keyring password", "unlock"): each is dismissed at once, as
// when the keyring's owner cancels it. Each test starts the daemon afresh over the test's own
// home. Where dbus-run-session or the daemon is missing the tests are skipped, naming why.
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "conditions.h"
#include "core/common/atomic_file.h"
#include "core/platform/preference_store.h"
#include "core/station/file_token_vault.h"
#include "core/station/keyring_token_vault.h"
#include "core/station/station_store.h"
#include "fake_station.h"
#include "scoped_env.h"
#include "station_fakes.h"
#include "station_test_support.h"

namespace {

using KeyState = StationStore::KeyState;
using stationtest::waitFor;

const char* g_skipReason = nullptr;

bool secretServiceOnTheBus() {
    return QDBusConnection::sessionBus()
        .interface()
        ->isServiceRegistered(QStringLiteral("org.freedesktop.secrets"))
        .value();
}

// libsecret (under QtKeychain) keeps its session with the daemon for the life of the process, and
// a daemon started afresh knows nothing of it: each test's daemon stands for a new login, so the
// process lets that session go, as a new run of the program would start without one.
void forgetKeyringSession() {
    if (void* library = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD)) {
        if (auto* disconnect =
                reinterpret_cast<void (*)()>(dlsym(library, "secret_service_disconnect"))) {
            disconnect();
        }
        dlclose(library);
    }
}

// The session's keyring daemon, run by the test (in the foreground, so it is the test's to end).
class KeyringDaemon {
public:
    ~KeyringDaemon() { stop(); }

    // Starts it over the keyrings of this home, removing those of earlier tests unless `keep`.
    // With a password, the login keyring is made with it (or opened with it) and unlocked;
    // without, there is no keyring but the session's own until something asks for one, and a
    // login keyring made before stays locked.
    bool start(const std::optional<QByteArray>& password, bool keep = false) {
        stop();
        if (!keep) {
            QDir(QDir::homePath() + QStringLiteral("/.local/share/keyrings")).removeRecursively();
        }
        QStringList arguments{QStringLiteral("--foreground"),
                              QStringLiteral("--components=secrets")};
        if (password) {
            arguments << QStringLiteral("--unlock");
        }
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_process.setStandardOutputFile(QProcess::nullDevice());
        m_process.start(QStringLiteral("gnome-keyring-daemon"), arguments);
        if (!m_process.waitForStarted(10'000)) {
            return false;
        }
        if (password) {
            m_process.write(*password + '\n');
        }
        m_process.closeWriteChannel();  // the password is read up to the end of its input
        return waitFor([] { return secretServiceOnTheBus(); }, 10'000);
    }

    void stop() {
        if (m_process.state() == QProcess::NotRunning) {
            return;
        }
        m_process.terminate();
        if (!m_process.waitForFinished(10'000)) {
            m_process.kill();
            m_process.waitForFinished(10'000);
        }
        waitFor([] { return !secretServiceOnTheBus(); }, 10'000);
        forgetKeyringSession();
    }

private:
    QProcess m_process;
};

mode_t modeOf(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? (info.st_mode & 0777) : 0;
}

class Keyring : public ::testing::Test {
protected:
    void SetUp() override {
        SONDRELIX_REQUIRE_CONDITION(g_skipReason == nullptr, g_skipReason);
        stationtest::app();
        QDir().mkpath(folder());
    }
    void TearDown() override {
        store.reset();
        daemon.stop();
    }

    // Stores a key while the login keyring is open, then starts the daemon again: locked.
    bool lockedKeyringHolding(const QString& stationId, const QString& token) {
        if (!daemon.start(QByteArray("a password of its own"))
            || !KeyringTokenVault().write(stationId, token)) {
            return false;
        }
        return daemon.start(std::nullopt, true);
    }

    QString folder() const { return QString::fromStdString(dir.path()); }

    // A store as the program makes it: the keyring when the session has one, else the file.
    StationStore& makeStore() {
        store.reset();
        StationStore::Setup setup;
        setup.preferences = &preferences;
        setup.supportFolder = folder();
        setup.notifier = &notifier;
        setup.discovery = false;
        setup.listener.timing = StationTiming().scaled(0.1);
        store = std::make_unique<StationStore>(std::move(setup));
        return *store;
    }

    StationResult<PairedStation> pair(fakestation::FakeStation& station) {
        return stationtest::await<PairedStation>([&](auto done) {
            store->pair(QStringLiteral("127.0.0.1"), station.port(),
                        QString::fromStdString(station.identity().code), &context, done);
        });
    }

    testsupport::TempDir dir;
    PreferenceStore preferences{QString::fromStdString(dir.file("preferences.json"))};
    stationtest::RecordingNotifier notifier;
    QObject context;
    KeyringDaemon daemon;
    std::unique_ptr<StationStore> store;
};

TEST_F(Keyring, TokensRoundTripThroughTheSecretService) {
    ASSERT_TRUE(daemon.start(QByteArray()));
    auto vault = makeDefaultTokenVault(folder());
    ASSERT_EQ(vault->kind(), QStringLiteral("keyring"));
    EXPECT_FALSE(vault->read(QStringLiteral("station-7")).has_value());
    EXPECT_FALSE(vault->holdsLocked(QStringLiteral("station-7")));
    ASSERT_TRUE(vault->write(QStringLiteral("station-7"), QStringLiteral("tok-1")));
    ASSERT_TRUE(vault->write(QStringLiteral("station-7"), QStringLiteral("tok-2")));
    EXPECT_EQ(vault->read(QStringLiteral("station-7")), QStringLiteral("tok-2"));
    EXPECT_FALSE(vault->holdsLocked(QStringLiteral("station-7")));
    // Another vault (another run of the program) sees the same item.
    KeyringTokenVault again;
    EXPECT_EQ(again.read(QStringLiteral("station-7")), QStringLiteral("tok-2"));
    vault->remove(QStringLiteral("station-7"));
    EXPECT_FALSE(again.read(QStringLiteral("station-7")).has_value());
    // Nothing went to the file fallback or to QtKeychain's settings file.
    EXPECT_FALSE(QFile::exists(FileTokenVault(folder()).filePath()));
}

TEST_F(Keyring, AStoreKeepsItsKeysThereAcrossRuns) {
    ASSERT_TRUE(daemon.start(QByteArray()));
    ASSERT_TRUE(writeFileAtomically(folder() + QStringLiteral("/stations.json"), R"([
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"kr-a","name":"Roof","port":8457,
       "token":"legacy-key"}])"));
    makeStore();
    EXPECT_EQ(store->stations()[0].token, QStringLiteral("legacy-key"));
    ASSERT_TRUE(waitFor(
        [&] {
            return !readWholeFile(folder() + QStringLiteral("/stations.json"))
                        ->contains("legacy-key");
        },
        10'000));
    EXPECT_EQ(KeyringTokenVault().read(QStringLiteral("kr-a")), QStringLiteral("legacy-key"));
    EXPECT_FALSE(QFile::exists(FileTokenVault(folder()).filePath()));

    makeStore().readKeys();
    ASSERT_TRUE(waitFor([&] { return store->keyState(QStringLiteral("kr-a")) == KeyState::ready; },
                        10'000));
    EXPECT_EQ(store->stations()[0].token, QStringLiteral("legacy-key"));
    store->forget(store->stations()[0]);
    store.reset();  // its removal has gone to the keyring, which may still be carrying it out
    EXPECT_TRUE(waitFor(
        [] { return !KeyringTokenVault().read(QStringLiteral("kr-a")).has_value(); }, 10'000));
}

// Pairing where the desktop has no keyring yet and its "new keyring password" prompt is
// cancelled: the key goes to the owner-only file, and the next run reaches the station with it.
TEST_F(Keyring, WithoutAKeyringAPairedKeyIsKeptInTheFileForTheNextRun) {
    ASSERT_TRUE(daemon.start(std::nullopt));
    {
        KeyringTokenVault keyring;
        EXPECT_FALSE(keyring.write(QStringLiteral("probe"), QStringLiteral("x")));
        EXPECT_FALSE(keyring.lastError().isEmpty());
        EXPECT_FALSE(keyring.read(QStringLiteral("probe")).has_value());
        EXPECT_FALSE(keyring.holdsLocked(QStringLiteral("probe")));
    }
    fakestation::FakeStation station;
    makeStore();
    const auto paired = pair(station);
    ASSERT_TRUE(paired.ok()) << paired.failure().message.toStdString();
    const QString id = paired.value().id;
    EXPECT_EQ(store->keyState(id), KeyState::ready);
    const FileTokenVault file(folder());
    EXPECT_EQ(FileTokenVault(folder()).read(id), paired.value().token);
    EXPECT_EQ(modeOf(file.filePath()), 0600u);

    // The next run.
    station.clearLog();
    makeStore().start();
    ASSERT_TRUE(waitFor([&] { return store->reachable().count(id) > 0; }, 10'000));
    EXPECT_TRUE(store->reachable().at(id));
    EXPECT_EQ(store->refusals().count(id), 0u);
    const auto polls = station.requests("GET", "/api/live");
    ASSERT_FALSE(polls.empty());
    EXPECT_EQ(polls.front().header("Authorization"), "Bearer " + station.identity().token);
}

// A keyring that holds the key but stays locked (its unlock prompt dismissed): the store says so,
// polls with what it has (nothing), and the station's refusal is recorded as such.
TEST_F(Keyring, ALockedKeyringAndTheRefusalItLeadsToAreSaid) {
    fakestation::FakeStation station;
    const QString id = QString::fromStdString(station.identity().id);
    ASSERT_TRUE(lockedKeyringHolding(id, QString::fromStdString(station.identity().token)));
    {
        KeyringTokenVault keyring;
        EXPECT_FALSE(keyring.read(id).has_value());
        EXPECT_TRUE(keyring.holdsLocked(id));
        EXPECT_FALSE(keyring.write(QStringLiteral("other"), QStringLiteral("x")));
    }
    ASSERT_TRUE(writeFileAtomically(
        folder() + QStringLiteral("/stations.json"),
        QStringLiteral(R"([{"added":"2024-05-01T10:20:30Z","host":"127.0.0.1","id":"%1",)"
                       R"("name":"Roof","port":%2}])")
            .arg(id)
            .arg(station.port())
            .toUtf8()));
    makeStore().start();
    // start() returns before the keyring has answered.
    EXPECT_EQ(store->keyState(id), KeyState::waiting);
    ASSERT_TRUE(waitFor([&] { return store->refusals().count(id) > 0; }, 10'000));
    EXPECT_EQ(store->keyState(id), KeyState::locked);
    EXPECT_EQ(store->refusals().at(id), QStringLiteral("Not paired"));
    // "Bearer " and nothing after it (the fake's server trims the value it logs).
    EXPECT_EQ(station.requests("GET", "/api/live").front().header("Authorization"), "Bearer");
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("SONDRELIX_KEYRING_SESSION")) {
        setenv("SONDRELIX_KEYRING_SESSION", "1", 1);
        // A home of its own, so the keyrings made here are thrown away afterwards. The keyring
        // daemon's control socket goes in the runtime folder (the cache folder without one),
        // and a socket's path holds at most 107 bytes: both are short folders of that home, not
        // of the test's own home under the build folder, which may lie deep.
        char home[] = "/tmp/sondrelix-keyring-XXXXXX";
        if (mkdtemp(home)) {
            const std::string runtime = std::string(home) + "/run";
            setenv("HOME", home, 1);
            setenv("XDG_DATA_HOME", (std::string(home) + "/.local/share").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (std::string(home) + "/.config").c_str(), 1);
            setenv("XDG_CACHE_HOME", (std::string(home) + "/.cache").c_str(), 1);
            if (mkdir(runtime.c_str(), 0700) == 0) {
                setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
            } else {
                unsetenv("XDG_RUNTIME_DIR");
            }
        }
        std::vector<char*> args{const_cast<char*>("dbus-run-session"),
                                const_cast<char*>("--config-file=" SONDRELIX_BARE_BUS_CONFIG),
                                const_cast<char*>("--"),
                                const_cast<char*>("sh"),
                                const_cast<char*>("-c"),
                                const_cast<char*>("\"$0\" \"$@\"; rc=$?; rm -rf \"$HOME\"; "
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

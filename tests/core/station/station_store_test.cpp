// SPDX-License-Identifier: MIT
// stations.json and the keys: what loads, what is written, and what is never lost.
#include "core/station/station_store.h"

#include <condition_variable>
#include <mutex>

#include <QDir>
#include <QFile>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "core/common/atomic_file.h"
#include "core/platform/preference_store.h"
#include "scoped_env.h"
#include "station_fakes.h"
#include "station_test_support.h"

namespace {

using json_coding::Json;
using stationtest::MemoryVault;
using stationtest::MemoryVaultState;
using KeyState = StationStore::KeyState;

// These tests build a StationStore on a temporary folder and check what it loads, what it writes
// back and where the keys end up. A test puts a stations.json in place, sets up two in-memory
// vaults that stand for the keyring and the owner-only file, and then creates the store. Loading
// and saving the list are checked right after the call, while key work finishes later, so key
// results are awaited through the event loop. The vault states are shared between store and test,
// which lets a test look at them after the store is destroyed and start a second store on the same
// data.
const char* const kTwo = R"([
  {"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"a","name":"Roof","port":8457},
  {"added":"2024-05-02T10:20:30Z","host":"::1","id":"b","name":"Shed","port":9000}
])";

class StationFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The application object has to exist before any store does, because the waits in these
        // tests run its event loop.
        stationtest::app();
        QDir().mkpath(folder());
    }

    QString folder() const { return QString::fromStdString(dir.path()); }
    QString file() const { return folder() + QStringLiteral("/stations.json"); }
    void writeStations(const char* text) {
        ASSERT_TRUE(writeFileAtomically(file(), QByteArray(text)));
    }
    Json readStations() const { return Json::parse(readWholeFile(file()).value().toStdString()); }

    // The keyring and the owner-only file are both in memory here. What the store asked of them
    // has been done once the store is gone.
    std::unique_ptr<StationStore> makeStore(std::unique_ptr<TokenVault> tokens = nullptr) {
        // Both vaults get shared state, so keys written by one store are still there for the next
        // one made in the same test. Passing a vault replaces the keyring alone; the owner-only
        // file stays in memory.
        StationStore::Setup setup;
        setup.preferences = &preferences;
        setup.supportFolder = folder();
        setup.tokens = tokens ? std::move(tokens) : std::make_unique<MemoryVault>(keyring);
        setup.fileTokens = std::make_unique<MemoryVault>(fileKeys);
        setup.notifier = &notifier;
        setup.discovery = false;
        return std::make_unique<StationStore>(std::move(setup));
    }

    // Reads the keys, as the store does when it starts, and waits until none is still read.
    static bool keysRead(StationStore& store) {
        // A second call while reads are still under way must be harmless, since several tests
        // start the reading themselves and then call this helper.
        store.readKeys();
        return stationtest::waitFor(
            [&] {
                // Ready, missing and locked all count as read, so callers still have to check
                // which one they got. An empty station list passes at once, and a key that stays
                // waiting gives false after ten seconds.
                for (const PairedStation& s : store.stations()) {
                    if (store.keyState(s.id) == KeyState::waiting) {
                        return false;
                    }
                }
                return true;
            },
            10'000);
    }

    // This searches the raw text, so a station name containing the word would count too. The file
    // must exist, because the value is taken without a check.
    bool fileHoldsTokens() const { return readWholeFile(file()).value().contains("token"); }

    // The folder comes first because the preferences below build their path from it, and members
    // are initialised in the order of declaration.
    testsupport::TempDir dir;
    PreferenceStore preferences{QString::fromStdString(dir.file("preferences.json"))};
    std::shared_ptr<MemoryVaultState> keyring = std::make_shared<MemoryVaultState>();
    std::shared_ptr<MemoryVaultState> fileKeys = std::make_shared<MemoryVaultState>();
    stationtest::RecordingNotifier notifier;
};

TEST_F(StationFile, MissingFileStartsEmptyAndWritesNothing) {
    // A marker for a station that no file lists, left over from earlier use.
    preferences.setValue("stations.alertsSeen", {
                                                    {"a", 5.0}
    });
    auto store = makeStore();
    EXPECT_TRUE(store->stations().isEmpty());
    EXPECT_FALSE(store->station(QStringLiteral("a")));
    // Loading alone must not create the file.
    EXPECT_FALSE(QFile::exists(file()));
    // The markers were not read: the first fetch for "a" notifies nothing and sets a marker.
    EXPECT_TRUE(store->notify());
}

TEST_F(StationFile, OneBadRecordCostsOnlyThatRecord) {
    // "b" has no port, which makes it the bad record; the ones before and after it show that
    // reading goes on past the damage and keeps the order.
    writeStations(R"([
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"a","name":"Roof","port":8457},
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.8","id":"b","name":"Shed"},
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.9","id":"c","name":"Mast","port":1}
    ])");
    // Taken before the store exists, because loading rewrites the file and the original bytes
    // would be gone.
    const QByteArray original = readWholeFile(file()).value();
    auto store = makeStore();
    ASSERT_EQ(store->stations().size(), 2);
    EXPECT_EQ(store->stations()[0].id, QStringLiteral("a"));
    EXPECT_EQ(store->stations()[1].id, QStringLiteral("c"));
    // The file as it was is kept aside, and the good records are back in place at once.
    EXPECT_EQ(readWholeFile(file() + QStringLiteral(".damaged")), original);
    EXPECT_EQ(readStations().size(), 2u);
    // A second store reads the repaired file, which proves that the rewritten list loads by
    // itself.
    EXPECT_EQ(makeStore()->stations().size(), 2);
}

TEST_F(StationFile, UnreadableJsonStartsEmptyButKeepsTheFileAside) {
    writeStations("[{\"id\":");
    auto store = makeStore();
    EXPECT_TRUE(store->stations().isEmpty());
    EXPECT_EQ(readWholeFile(file() + QStringLiteral(".damaged")), QByteArray("[{\"id\":"));
}

TEST_F(StationFile, TokensOfAnOlderFileMoveToTheVault) {
    writeStations(R"([
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"a","name":"Roof","port":8457,"token":"ka"},
      {"added":"2024-05-02T10:20:30Z","host":"::1","id":"b","name":"Shed","port":9000,"token":"kb"}
    ])");
    // An outdated key under the same id makes the two sources disagree, so the test shows which
    // one is used and that the keyring is overwritten.
    keyring->set(QStringLiteral("a"), QStringLiteral("stale"));
    auto store = makeStore();
    ASSERT_EQ(store->stations().size(), 2);
    // The tokens are usable straight after construction, without readKeys, because they came with
    // the file.
    EXPECT_EQ(store->stations()[0].token, QStringLiteral("ka"));  // the file's value wins
    EXPECT_EQ(store->stations()[1].token, QStringLiteral("kb"));
    // The file loses its tokens once the keyring has confirmed them.
    ASSERT_TRUE(stationtest::waitFor([&] { return !fileHoldsTokens(); }, 10'000));
    EXPECT_EQ(keyring->item(QStringLiteral("a")), QStringLiteral("ka"));
    EXPECT_EQ(keyring->item(QStringLiteral("b")), QStringLiteral("kb"));
    EXPECT_EQ(readStations(), Json::parse(kTwo));  // same stations, same order, no token
}

TEST_F(StationFile, AnOlderTokenStaysInTheFileUntilAVaultTakesIt) {
    writeStations(R"([
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"a","name":"Roof","port":8457,"token":"ka"}
    ])");
    keyring->refuseWrites = true;
    fileKeys->refuseWrites = true;
    {
        auto store = makeStore();
        EXPECT_EQ(store->stations()[0].token, QStringLiteral("ka"));
        // Renaming saves the list while the token has no other home yet. A save that left tokens
        // out at this point would lose the key for good.
        store->rename(store->stations()[0], QStringLiteral("Roof 2"));
        EXPECT_EQ(readStations()[0]["name"], "Roof 2");
        // Refused by both: it stays where it is, and says it could not be kept.
        ASSERT_TRUE(stationtest::waitFor(
            [&] { return store->keyState(QStringLiteral("a")) == KeyState::notKept; }));
        EXPECT_EQ(store->keyProblem(QStringLiteral("a")), QStringLiteral("refused by the test"));
        EXPECT_EQ(readStations()[0]["token"], "ka");
    }
    // Checked again after the store is gone, so that neither the refused writes nor the shutdown
    // has removed the token.
    EXPECT_EQ(readStations()[0]["token"], "ka");
    // Refused attempts are counted as well, so these two lines show that both vaults were tried
    // before the store gave up.
    EXPECT_GE(keyring->writeCount(), 1);
    EXPECT_GE(fileKeys->writeCount(), 1);

    // The keyring still refuses, the owner-only file takes it: out of stations.json it goes.
    fileKeys->refuseWrites = false;
    // A new store tries the move again on its own; the test does not call readKeys. One vault
    // accepting the key is enough to make it ready, even though the keyring still refuses.
    auto store = makeStore();
    ASSERT_TRUE(stationtest::waitFor([&] { return !fileHoldsTokens(); }, 10'000));
    EXPECT_EQ(fileKeys->item(QStringLiteral("a")), QStringLiteral("ka"));
    EXPECT_EQ(store->keyState(QStringLiteral("a")), KeyState::ready);
}

TEST_F(StationFile, KeysComeFromTheVaultAndEmptyOnesStayOut) {
    writeStations(kTwo);
    keyring->set(QStringLiteral("a"), QStringLiteral("ka"));
    auto store = makeStore();
    ASSERT_TRUE(keysRead(*store));
    EXPECT_EQ(store->stations()[0].token, QStringLiteral("ka"));
    EXPECT_EQ(store->keyState(QStringLiteral("a")), KeyState::ready);
    EXPECT_EQ(store->stations()[1].token, QString());
    EXPECT_EQ(store->keyState(QStringLiteral("b")), KeyState::missing);
    // A rename saves the list while one key is known and the other is missing, which is where a
    // needless vault write would show up.
    store->rename(store->stations()[1], QStringLiteral("Shed 2"));
    // Destroying the store finishes its outstanding vault work, so the counts below are final.
    store.reset();
    // "ka" is there already; "b" has no key to store.
    EXPECT_EQ(keyring->writeCount(), 0);
    EXPECT_EQ(fileKeys->writeCount(), 0);
    EXPECT_FALSE(keyring->item(QStringLiteral("b")).has_value());
}

// A keyring that keeps its caller waiting until the test lets it answer, as one does while it
// asks its owner for the unlock password.
class GatedVault : public MemoryVault {
public:
    using MemoryVault::MemoryVault;
    // The wait ends after 20 seconds even if nobody opens the gate, so a failed test cannot hang
    // for good. That is longer than the ten seconds keysRead allows, so a gate left shut shows up
    // there as a failure first.
    std::optional<QString> read(const QString& id) override {
        std::unique_lock lock(m_gate);
        // The predicate covers a gate opened before the read began, when no notification would
        // come any more, as well as spurious wake-ups.
        m_opened.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; });
        return MemoryVault::read(id);
    }
    void open() {
        {
            // The flag changes under the same mutex the reader checks it with; otherwise the
            // notification could fall between its check and its sleep and be lost.
            std::lock_guard lock(m_gate);
            m_open = true;
        }
        m_opened.notify_all();
    }

private:
    std::mutex m_gate;
    std::condition_variable m_opened;
    bool m_open = false;
};

TEST_F(StationFile, KeysAreReadOnceStartedAndNeverWithTheMainThreadWaiting) {
    writeStations(kTwo);
    keyring->set(QStringLiteral("a"), QStringLiteral("ka"));
    auto gated = std::make_unique<GatedVault>(keyring);
    // The store takes ownership of the vault, so this plain pointer is good only while the store
    // lives.
    GatedVault* gate = gated.get();
    auto store = makeStore(std::move(gated));
    // Built without asking the keyring anything: the window comes first.
    stationtest::spin(100);
    {
        std::lock_guard lock(keyring->lock);
        EXPECT_EQ(keyring->reads, 0);
    }
    EXPECT_EQ(store->keyState(QStringLiteral("a")), KeyState::waiting);

    // While the keyring keeps its caller waiting, the main thread runs on.
    store->readKeys();
    bool ticked = false;
    // The timer can fire only from the event loop. With the gate still shut, a tick followed by a
    // key that is still waiting shows that the loop ran during the read.
    QTimer::singleShot(0, [&] { ticked = true; });
    EXPECT_TRUE(stationtest::waitFor([&] { return ticked; }));
    EXPECT_EQ(store->keyState(QStringLiteral("a")), KeyState::waiting);
    EXPECT_EQ(store->stations()[0].token, QString());

    gate->open();
    ASSERT_TRUE(keysRead(*store));
    EXPECT_EQ(store->stations()[0].token, QStringLiteral("ka"));
    EXPECT_EQ(store->keyState(QStringLiteral("b")), KeyState::missing);
}

TEST_F(StationFile, WhereAKeyIsLookedFor) {
    struct Row {
        const char* name;
        bool inKeyring;
        bool keyringLocked;
        bool inFile;
        KeyState state;
        const char* token;
        // Tells whether the keyring should be asked for "a"; a key found in the owner-only file
        // makes that needless, and so avoids an unlock prompt.
        bool keyringAsked;
    };
    const Row rows[] = {
        {"in the keyring",               true,  false, false, KeyState::ready,   "k-ring", true },
        {"in the file: keyring unasked", true,  true,  true,  KeyState::ready,   "k-file", false},
        {"locked keyring",               true,  true,  false, KeyState::locked,  "",       true },
        {"nowhere",                      false, false, false, KeyState::missing, "",       true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        writeStations(kTwo);
        // Fresh states keep keys and counters of one row out of the next. They must be replaced
        // before makeStore, which hands the current pointers to the vaults.
        keyring = std::make_shared<MemoryVaultState>();
        fileKeys = std::make_shared<MemoryVaultState>();
        if (row.inKeyring) {
            keyring->set(QStringLiteral("a"), QStringLiteral("k-ring"));
        }
        keyring->locked = row.keyringLocked;
        if (row.inFile) {
            fileKeys->set(QStringLiteral("a"), QStringLiteral("k-file"));
        }
        auto store = makeStore();
        ASSERT_TRUE(keysRead(*store));
        EXPECT_EQ(store->keyState(QStringLiteral("a")), row.state);
        EXPECT_EQ(store->stations()[0].token, QString::fromUtf8(row.token));
        // The store goes first so that no read is still running when the counter is checked.
        store.reset();
        std::lock_guard lock(keyring->lock);
        // "b" is looked for in both places in every row.
        EXPECT_EQ(keyring->reads, row.keyringAsked ? 2 : 1);
    }
}

TEST_F(StationFile, ALockedKeyIsReadAgainWhenAsked) {
    writeStations(kTwo);
    keyring->set(QStringLiteral("a"), QStringLiteral("ka"));
    keyring->locked = true;
    auto store = makeStore();
    ASSERT_TRUE(keysRead(*store));
    ASSERT_EQ(store->keyState(QStringLiteral("a")), KeyState::locked);
    {
        // The store is still alive and may read from another thread, so the shared state is
        // changed under its lock.
        std::lock_guard lock(keyring->lock);
        keyring->locked = false;  // its owner unlocked it this time
    }
    store->retryKey(QStringLiteral("a"));
    // The state goes back to waiting within the call itself, before any answer can arrive, so the
    // old locked result is not shown during the retry.
    EXPECT_EQ(store->keyState(QStringLiteral("a")), KeyState::waiting);
    ASSERT_TRUE(keysRead(*store));
    EXPECT_EQ(store->keyState(QStringLiteral("a")), KeyState::ready);
    EXPECT_EQ(store->stations()[0].token, QStringLiteral("ka"));
}

TEST_F(StationFile, SavedOwnerOnlyWhateverItWasBefore) {
    writeStations(kTwo);
    ::chmod(QFile::encodeName(file()).constData(), 0644);
    auto store = makeStore();
    store->rename(store->stations()[0], QStringLiteral("Roof 2"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &info), 0);
    // The mask drops the file type bits that st_mode also carries; 0600 leaves reading and writing
    // to the owner.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StationFile, RenameAndAddressRules) {
    writeStations(kTwo);
    auto store = makeStore();
    // A copy that keeps the old name through both renames, so the store has to find the station by
    // its id.
    const PairedStation a = store->stations()[0];
    store->rename(a, QString());
    EXPECT_EQ(store->stations()[0].name, QStringLiteral("Roof"));
    // An empty name is ignored, but a single space is a name and is kept untrimmed.
    store->rename(a, QStringLiteral(" "));
    EXPECT_EQ(store->stations()[0].name, QStringLiteral(" "));
    PairedStation unknown = a;
    // An id the store does not know must neither change another station nor add a new one.
    unknown.id = QStringLiteral("zzz");
    store->rename(unknown, QStringLiteral("x"));
    store->setAddress(unknown, QStringLiteral("1.2.3.4"), 1);
    EXPECT_EQ(readStations()[0]["name"], " ");
    EXPECT_EQ(store->stations().size(), 2);
}

TEST_F(StationFile, DebugStationOnlyWhenNothingIsPaired) {
    {
        // The spaces and the brackets around the IPv6 address must be stripped, and the port is
        // what follows the closing bracket: "::1" and 9000.
        testsupport::ScopedEnv address("SONDRELIX_DEBUG_STATION", std::string(" [::1]:9000 "));
        testsupport::ScopedEnv token("SONDRELIX_DEBUG_STATION_TOKEN", std::string("dbg"));
        auto store = makeStore();
        ASSERT_EQ(store->stations().size(), 1);
        const PairedStation debug = store->stations()[0];
        EXPECT_EQ(debug.id, QStringLiteral("debug"));
        EXPECT_EQ(debug.name, QStringLiteral("Sondrelix Station"));
        EXPECT_EQ(debug.host, QStringLiteral("::1"));
        EXPECT_EQ(debug.port, 9000);
        EXPECT_EQ(debug.token, QStringLiteral("dbg"));
        EXPECT_FALSE(QFile::exists(file()));
        // Up to here the station exists in memory alone; the first change to it writes the file
        // and makes it an ordinary paired station.
        store->rename(debug, QStringLiteral("Bench"));
        EXPECT_TRUE(QFile::exists(file()));
    }
    {
        // A different address and no token: the saved station must win, and its key can come from
        // nowhere but the vault.
        testsupport::ScopedEnv address("SONDRELIX_DEBUG_STATION", std::string("10.9.9.9"));
        auto store = makeStore();
        ASSERT_TRUE(keysRead(*store));
        ASSERT_EQ(store->stations().size(), 1);
        EXPECT_EQ(store->stations()[0].name, QStringLiteral("Bench"));
        EXPECT_EQ(store->stations()[0].host, QStringLiteral("::1"));
        EXPECT_EQ(store->stations()[0].token, QStringLiteral("dbg"));  // from the vault now
    }
    {
        testsupport::ScopedEnv address("SONDRELIX_DEBUG_STATION", std::string("   "));
        // Without this the saved "Bench" would load and hide whether a blank address counts as
        // none.
        QFile::remove(file());
        auto store = makeStore();
        EXPECT_TRUE(store->stations().isEmpty());
    }
}

TEST_F(StationFile, ClientIdentityAndNotifyPreference) {
    auto store = makeStore();
    const QString id = store->clientID();
    // 36 characters is a UUID without braces: 32 hexadecimal digits and four hyphens.
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(preferences.stringValue("stations.clientID"), id);
    EXPECT_EQ(makeStore()->clientID(), id);
    EXPECT_FALSE(StationStore::clientName().isEmpty());

    // A string where a boolean belongs is treated as not set, so notifications stay on by default.
    preferences.setString("stations.notify", QStringLiteral("yes"));
    EXPECT_TRUE(makeStore()->notify());
    store->setNotify(false);
    EXPECT_EQ(preferences.boolValue("stations.notify"), false);
    EXPECT_FALSE(makeStore()->notify());
}

}  // namespace

// SPDX-License-Identifier: MIT
// stations.json and the keys: what loads, what is written, and what is never lost.
#include "core/station/station_store.h"

#include <QDir>
#include <QFile>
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

const char* const kTwo = R"([
  {"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"a","name":"Roof","port":8457},
  {"added":"2024-05-02T10:20:30Z","host":"::1","id":"b","name":"Shed","port":9000}
])";

class StationFile : public ::testing::Test {
protected:
    void SetUp() override {
        stationtest::app();
        QDir().mkpath(folder());
    }

    QString folder() const { return QString::fromStdString(dir.path()); }
    QString file() const { return folder() + QStringLiteral("/stations.json"); }
    void writeStations(const char* text) {
        ASSERT_TRUE(writeFileAtomically(file(), QByteArray(text)));
    }
    Json readStations() const { return Json::parse(readWholeFile(file()).value().toStdString()); }

    std::unique_ptr<StationStore> makeStore() {
        StationStore::Setup setup;
        setup.preferences = &preferences;
        setup.supportFolder = folder();
        auto memory = std::make_unique<MemoryVault>();
        memory->items = items;
        memory->refuseWrites = refuseWrites;
        vault = memory.get();
        setup.tokens = std::move(memory);
        setup.notifier = &notifier;
        setup.discovery = false;
        return std::make_unique<StationStore>(std::move(setup));
    }

    testsupport::TempDir dir;
    PreferenceStore preferences{QString::fromStdString(dir.file("preferences.json"))};
    std::shared_ptr<std::map<QString, QString>> items =
        std::make_shared<std::map<QString, QString>>();
    bool refuseWrites = false;
    MemoryVault* vault = nullptr;
    stationtest::RecordingNotifier notifier;
};

TEST_F(StationFile, MissingFileStartsEmptyAndWritesNothing) {
    preferences.setValue("stations.alertsSeen", {
                                                    {"a", 5.0}
    });
    auto store = makeStore();
    EXPECT_TRUE(store->stations().isEmpty());
    EXPECT_FALSE(store->station(QStringLiteral("a")));
    EXPECT_FALSE(QFile::exists(file()));
    // The markers were not read: the first fetch for "a" notifies nothing and sets a marker.
    EXPECT_TRUE(store->notify());
}

TEST_F(StationFile, OneBadRecordCostsOnlyThatRecord) {
    writeStations(R"([
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"a","name":"Roof","port":8457},
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.8","id":"b","name":"Shed"},
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.9","id":"c","name":"Mast","port":1}
    ])");
    const QByteArray original = readWholeFile(file()).value();
    auto store = makeStore();
    ASSERT_EQ(store->stations().size(), 2);
    EXPECT_EQ(store->stations()[0].id, QStringLiteral("a"));
    EXPECT_EQ(store->stations()[1].id, QStringLiteral("c"));
    // The file as it was is kept aside, and the good records are back in place at once.
    EXPECT_EQ(readWholeFile(file() + QStringLiteral(".damaged")), original);
    EXPECT_EQ(readStations().size(), 2u);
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
    (*items)[QStringLiteral("a")] = QStringLiteral("stale");
    auto store = makeStore();
    ASSERT_EQ(store->stations().size(), 2);
    EXPECT_EQ(store->stations()[0].token, QStringLiteral("ka"));  // the file's value wins
    EXPECT_EQ(store->stations()[1].token, QStringLiteral("kb"));
    EXPECT_EQ((*items)[QStringLiteral("a")], QStringLiteral("ka"));
    EXPECT_EQ((*items)[QStringLiteral("b")], QStringLiteral("kb"));
    EXPECT_EQ(readStations(), Json::parse(kTwo));  // same stations, same order, no token
}

TEST_F(StationFile, AnOlderTokenStaysInTheFileUntilTheVaultTakesIt) {
    writeStations(R"([
      {"added":"2024-05-01T10:20:30Z","host":"10.0.0.7","id":"a","name":"Roof","port":8457,"token":"ka"}
    ])");
    refuseWrites = true;
    {
        auto store = makeStore();
        EXPECT_EQ(store->stations()[0].token, QStringLiteral("ka"));
        store->rename(store->stations()[0], QStringLiteral("Roof 2"));
        const Json saved = readStations();
        EXPECT_EQ(saved[0]["token"], "ka");
        EXPECT_EQ(saved[0]["name"], "Roof 2");
    }
    refuseWrites = false;
    auto store = makeStore();
    EXPECT_EQ((*items)[QStringLiteral("a")], QStringLiteral("ka"));
    EXPECT_FALSE(readStations()[0].contains("token"));
}

TEST_F(StationFile, KeysComeFromTheVaultAndEmptyOnesStayOut) {
    writeStations(kTwo);
    (*items)[QStringLiteral("a")] = QStringLiteral("ka");
    auto store = makeStore();
    EXPECT_EQ(store->stations()[0].token, QStringLiteral("ka"));
    EXPECT_EQ(store->stations()[1].token, QString());
    vault->writes = 0;
    store->rename(store->stations()[1], QStringLiteral("Shed 2"));
    EXPECT_EQ(vault->writes, 0);  // "ka" is there already; "b" has no key to store
    EXPECT_EQ(items->count(QStringLiteral("b")), 0u);
}

TEST_F(StationFile, SavedOwnerOnlyWhateverItWasBefore) {
    writeStations(kTwo);
    ::chmod(QFile::encodeName(file()).constData(), 0644);
    auto store = makeStore();
    store->rename(store->stations()[0], QStringLiteral("Roof 2"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(file()).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(StationFile, RenameAndAddressRules) {
    writeStations(kTwo);
    auto store = makeStore();
    const PairedStation a = store->stations()[0];
    store->rename(a, QString());
    EXPECT_EQ(store->stations()[0].name, QStringLiteral("Roof"));
    store->rename(a, QStringLiteral(" "));
    EXPECT_EQ(store->stations()[0].name, QStringLiteral(" "));
    PairedStation unknown = a;
    unknown.id = QStringLiteral("zzz");
    store->rename(unknown, QStringLiteral("x"));
    store->setAddress(unknown, QStringLiteral("1.2.3.4"), 1);
    EXPECT_EQ(readStations()[0]["name"], " ");
    EXPECT_EQ(store->stations().size(), 2);
}

TEST_F(StationFile, DebugStationOnlyWhenNothingIsPaired) {
    {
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
        store->rename(debug, QStringLiteral("Bench"));
        EXPECT_TRUE(QFile::exists(file()));
    }
    {
        testsupport::ScopedEnv address("SONDRELIX_DEBUG_STATION", std::string("10.9.9.9"));
        auto store = makeStore();
        ASSERT_EQ(store->stations().size(), 1);
        EXPECT_EQ(store->stations()[0].name, QStringLiteral("Bench"));
        EXPECT_EQ(store->stations()[0].host, QStringLiteral("::1"));
        EXPECT_EQ(store->stations()[0].token, QStringLiteral("dbg"));  // from the vault now
    }
    {
        testsupport::ScopedEnv address("SONDRELIX_DEBUG_STATION", std::string("   "));
        QFile::remove(file());
        auto store = makeStore();
        EXPECT_TRUE(store->stations().isEmpty());
    }
}

TEST_F(StationFile, ClientIdentityAndNotifyPreference) {
    auto store = makeStore();
    const QString id = store->clientID();
    EXPECT_EQ(id.size(), 36);
    EXPECT_EQ(id, id.toUpper());
    EXPECT_EQ(preferences.stringValue("stations.clientID"), id);
    EXPECT_EQ(makeStore()->clientID(), id);
    EXPECT_FALSE(StationStore::clientName().isEmpty());

    preferences.setString("stations.notify", QStringLiteral("yes"));
    EXPECT_TRUE(makeStore()->notify());
    store->setNotify(false);
    EXPECT_EQ(preferences.boolValue("stations.notify"), false);
    EXPECT_FALSE(makeStore()->notify());
}

}  // namespace

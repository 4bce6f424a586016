// SPDX-License-Identifier: MIT
// The station store against the fake station: pairing, polls, alerts, the log and recordings,
// and which listening session runs.
#include <memory>

#include <QDir>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/station/file_token_vault.h"
#include "core/station/station_store.h"
#include "scoped_env.h"
#include "station_fake_helpers.h"
#include "station_fakes.h"
#include "station_test_support.h"

namespace {

using fakestation::FakeStation;
using fakestation::Scripted;
using json_coding::Json;
using stationtest::await;
using stationtest::waitFor;

// Runs a real StationStore over HTTP against a FakeStation, with key vault, notifier and audio
// replaced by in-memory or silent ones. A test calls makeStore, pairs through pair or pairedFake,
// scripts the fake's answers and runs the event loop with await or waitFor until the store shows
// the result. Preferences, vault contents and the temporary folder belong to the fixture, so a
// second makeStore acts as the program's next run with the same saved data. Checks look at both
// ends: the store's state and the requests that the fake logged.
class StoreAgainstFake : public ::testing::Test {
protected:
    void SetUp() override {
        stationtest::app();
        QDir().mkpath(folder());
    }
    // Takes the store down while the preferences, notifier and fake station it was given still
    // exist, before the fixture's own members are destroyed.
    void TearDown() override { store.reset(); }

    QString folder() const { return QString::fromStdString(dir.path()); }

    // Leaves start to the test, since pairing polls the new station without it. The returned
    // reference is good until the next makeStore or store.reset().
    StationStore& makeStore(StationTiming timing = stationtest::quickTiming()) {
        StationStore::Setup setup;
        setup.preferences = &preferences;
        setup.supportFolder = folder();
        // The vault object is new for each store but the state behind it is shared, so keys
        // outlive a store and the test can look at them.
        setup.tokens = std::make_unique<stationtest::MemoryVault>(vault);
        if (fileVault) {
            setup.fileTokens = std::make_unique<stationtest::MemoryVault>(fileVault);
        }
        setup.notifier = &notifier;
        setup.discovery = false;
        setup.listener.timing = timing;
        setup.listener.audioBackend = [] { return std::make_unique<NullAudioBackend>(); };
        setup.listener.recordingsFolder = folder();
        setup.listener.preferences = &preferences;
        // A listener the store let go is deleted later, which no event loop here gets to: one
        // from an earlier test can still sound. It counts into that test's own counter.
        setup.listener.beep = [count = beeps] { ++*count; };
        // The new store is built before the assignment destroys the old one, so for a moment both
        // exist over the same folder, preferences and vault. A test that changes the saved data in
        // between resets the store first.
        store = std::make_unique<StationStore>(std::move(setup));
        return *store;
    }

    // A negative port means the fake's own. The store answers through the done callback, and await
    // turns that into a return value.
    StationResult<PairedStation> pair(const QString& code, int port = -1) {
        return await<PairedStation>([&](auto done) {
            store->pair(QStringLiteral("127.0.0.1"), port < 0 ? station.port() : port, code,
                        &context, done);
        });
    }

    // Uses EXPECT because ASSERT returns without a value and so cannot stand in a function that
    // has to return one.
    PairedStation pairedFake() {
        auto result = pair(QString::fromStdString(station.identity().code));
        EXPECT_TRUE(result.ok());
        return result.value();
    }

    // Declared before preferences, whose initializer asks it for a path: members are built in
    // order of declaration.
    testsupport::TempDir dir;
    PreferenceStore preferences{QString::fromStdString(dir.file("preferences.json"))};
    std::shared_ptr<stationtest::MemoryVaultState> vault =
        std::make_shared<stationtest::MemoryVaultState>();
    // The owner-only file when null.
    std::shared_ptr<stationtest::MemoryVaultState> fileVault;
    stationtest::RecordingNotifier notifier;
    QObject context;
    FakeStation station;
    std::unique_ptr<StationStore> store;
    std::shared_ptr<int> beeps = std::make_shared<int>(0);  // the listener's alert sound
};

TEST_F(StoreAgainstFake, PairingSendsTheDigitsAndKeepsTheKeyOutOfTheFile) {
    makeStore();
    station.always("GET /api/remote/hello",
                   {200, R"({"app":"S","version":"1","api":1,"id":"station-7","name":"Roof/East",)"
                         R"("paired":true})"});
    // The blanks and the dash must be gone from what is sent: " 12 34-56 " reaches the station as
    // 123456.
    const auto result = pair(QStringLiteral(" 12 34-56 "));
    ASSERT_TRUE(result.ok()) << result.failure().message.toStdString();
    const PairedStation paired = result.value();
    EXPECT_EQ(paired.id, QStringLiteral("station-7"));
    EXPECT_EQ(paired.name, QStringLiteral("Roof/East"));
    EXPECT_EQ(paired.token, QString::fromStdString(station.identity().token));

    const auto sent = station.requests("POST", "/api/remote/pair");
    ASSERT_EQ(sent.size(), 1u);  // sent although the hello said "paired"
    const Json body = Json::parse(sent[0].body);
    EXPECT_EQ(body["code"], "123456");
    EXPECT_EQ(body["client"], store->clientID().toStdString());
    EXPECT_EQ(body["name"], StationStore::clientName().toStdString());
    // There is no key yet, so the header is missing altogether, unlike a poll with an empty key,
    // which still sends "Bearer".
    EXPECT_FALSE(sent[0].hasHeader("Authorization"));

    EXPECT_EQ(vault->item(QStringLiteral("station-7")), paired.token);
    // Searches the raw bytes, so the key would be found under any field name. Its place is the
    // vault, checked just above.
    const QByteArray file = readWholeFile(store->filePath()).value();
    EXPECT_FALSE(file.contains(paired.token.toUtf8()));
    // Polled at once, with the key.
    ASSERT_TRUE(stationtest::waitForRequests(station, "GET", "/api/live", 1));
    EXPECT_EQ(station.requests("GET", "/api/live")[0].header("Authorization"),
              "Bearer " + station.identity().token);
    // The fake can log a request before the store has handled the answer, so reachable needs a
    // wait of its own.
    EXPECT_TRUE(waitFor([&] { return store->reachable().count(paired.id) > 0; }));
    EXPECT_TRUE(store->reachable().at(paired.id));
}

TEST_F(StoreAgainstFake, PairingFailuresChangeNothing) {
    makeStore();
    struct Row {
        const char* name;
        std::function<void()> script;
        QString code;
        QString message;
    };
    // Shared by two rows: a hello that cannot be decoded is reported just like a station that
    // gives no answer.
    const QString down = QStringLiteral("No Sondrelix Station answered at 127.0.0.1:")
                         + QString::number(station.port())
                         + QStringLiteral(". Check the address, and that the station is on.");
    // The order matters: the last row stops the fake for good, so a row placed after it would get
    // no answer. A once answer is used up by its own row, which is why the key rows get past the
    // hello that the second row spoiled.
    const Row rows[] = {
        {"wrong code",            [] {},                   QStringLiteral("654321"),
         QStringLiteral("That code didn't match. Check the code on the station.")                                                         },
        {"hello not decodable",
         [&] {
             station.once("GET /api/remote/hello", {200, R"({"app":"S"})"});
         },                                                QStringLiteral("123456"), down                                                 },
        {"key is a number",
         [&] {
             station.once("POST /api/remote/pair", {200, R"({"token":5})"});
         },                                                QStringLiteral("123456"), QStringLiteral("The station didn't send a key back.")},
        {"key with a line break",
         [&] {
             // The raw string keeps the break as JSON escapes, so it becomes a real line break
             // when the body is parsed. Such a key is refused whole here, whereas
             // StationAPI::request drops the break and sends the rest.
             station.once("POST /api/remote/pair", {200, R"({"token":"a\r\nb"})"});
         },                                                QStringLiteral("123456"), QStringLiteral("The station didn't send a key back.")},
        {"no answer at all",      [&] { station.stop(); }, QStringLiteral("123456"), down                                                 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.script();
        const auto result = pair(row.code);
        ASSERT_FALSE(result.ok());
        EXPECT_EQ(result.failure().message, row.message);
        EXPECT_TRUE(store->stations().isEmpty());
        // Counts attempts, which says more than an empty vault would: a key written and then
        // removed again would still show up here.
        EXPECT_EQ(vault->writeCount(), 0);
        EXPECT_FALSE(QFile::exists(store->filePath()));
    }
    // The slash makes this host unusable. The fake is already stopped, so it is the Address kind
    // that tells this refusal from a failed connection.
    const auto unusable = await<PairedStation>([&](auto done) {
        store->pair(QStringLiteral("evil.example/x"), 80, QStringLiteral("1"), &context, done);
    });
    ASSERT_FALSE(unusable.ok());
    EXPECT_EQ(unusable.failure().kind, StationFailure::Kind::Address);
}

TEST_F(StoreAgainstFake, PairingAgainReplacesTheEntryAtTheEnd) {
    makeStore();
    const PairedStation first = pairedFake();
    FakeStation other(fakestation::StationIdentity{"other", "Other", "tok-o", "1"});
    const auto second = await<PairedStation>([&](auto done) {
        store->pair(QStringLiteral("127.0.0.1"), other.port(), QStringLiteral("1"), &context, done);
    });
    ASSERT_TRUE(second.ok());
    store->rename(first, QStringLiteral("My roof"));
    // Matching goes by id: the old entry is taken out and the new one added at the end, so
    // station-7, other becomes other, station-7 and the size stays 2.
    const PairedStation again = pairedFake();
    ASSERT_EQ(store->stations().size(), 2);
    EXPECT_EQ(store->stations()[0].id, QStringLiteral("other"));
    EXPECT_EQ(store->stations()[1].id, first.id);
    EXPECT_EQ(store->stations()[1].name, QStringLiteral("Roof/East"));  // the rename is gone
}

// The station listed from an earlier run, with whatever key this computer still has for it.
void writeStationsFile(const QString& path, int port) {
    // The entry has no token. The key is looked up in the vault under station-7, which is also the
    // fake's usual id, so a test can choose separately what key is held.
    ASSERT_TRUE(writeFileAtomically(
        path, QStringLiteral(R"([{"added":"2024-05-01T10:20:30Z","host":"127.0.0.1",)"
                             R"("id":"station-7","name":"Roof/East","port":%1}])")
                  .arg(port)
                  .toUtf8()));
}

TEST_F(StoreAgainstFake, AStationThatRefusesTheKeySaysSoNotTheNetwork) {
    struct Row {
        const char* name;
        std::optional<const char*> key;  // what this computer holds for it
        // Ready means that a key is held, not that the station accepts it: the stale key is ready
        // and still refused.
        StationStore::KeyState state;
    };
    const Row rows[] = {
        {"a key it no longer knows", "stale-key",  StationStore::KeyState::ready  },
        {"no key at all",            std::nullopt, StationStore::KeyState::missing},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new vault state for each row, because pairing at the end of the row before left a good
        // key in the old one.
        vault = std::make_shared<stationtest::MemoryVaultState>();
        if (row.key) {
            vault->set(QStringLiteral("station-7"), QString::fromUtf8(*row.key));
        }
        // The previous row's store has to go before its file is replaced and the log is cleared,
        // so that it starts no more polls that would be mistaken for the new store's.
        store.reset();
        writeStationsFile(folder() + QStringLiteral("/stations.json"), station.port());
        station.clearLog();
        makeStore().start();
        ASSERT_TRUE(waitFor([&] { return store->refusals().count(QStringLiteral("station-7")); }));
        EXPECT_EQ(store->refusals().at(QStringLiteral("station-7")), QStringLiteral("Not paired"));
        // The station did answer, yet it is marked false: the mark tells whether the poll
        // succeeded, not whether the network works.
        EXPECT_FALSE(store->reachable().at(QStringLiteral("station-7")));
        EXPECT_EQ(store->keyState(QStringLiteral("station-7")), row.state);
        // Asked only once the key was known, and with what is held (nothing: an empty key).
        const auto polls = station.requests("GET", "/api/live");
        ASSERT_FALSE(polls.empty());
        // An empty key is "Bearer " and nothing after it (the fake's server trims what it logs).
        EXPECT_EQ(polls.front().header("Authorization"),
                  row.key ? "Bearer " + std::string(*row.key) : std::string("Bearer"));

        // Pairing again mends it.
        const PairedStation paired = pairedFake();
        // Read straight after pairing, before waiting for a good poll, and again after one, to
        // show that the refusal goes at once and does not come back.
        EXPECT_EQ(store->refusals().count(paired.id), 0u);
        // The map's at throws for an id without an entry; the refused poll above has already made
        // one.
        ASSERT_TRUE(waitFor([&] { return store->reachable().at(paired.id); }));
        EXPECT_EQ(store->refusals().count(paired.id), 0u);
    }
}

TEST_F(StoreAgainstFake, AKeyTheKeyringRefusesIsKeptInTheFileForTheNextRun) {
    vault->refuseWrites = true;  // a keyring whose "new keyring password" prompt was cancelled
    makeStore();
    const PairedStation paired = pairedFake();
    EXPECT_EQ(store->keyState(paired.id), StationStore::KeyState::ready);
    // No fileTokens were given to the store, so its fallback is the real file in this folder, read
    // here through a second FileTokenVault.
    EXPECT_EQ(FileTokenVault(folder()).read(paired.id), paired.token);
    EXPECT_FALSE(readWholeFile(store->filePath())->contains(paired.token.toUtf8()));

    // The next run reads it from there and the station takes it.
    makeStore().start();
    ASSERT_TRUE(waitFor([&] { return store->reachable().count(paired.id) > 0; }));
    EXPECT_TRUE(store->reachable().at(paired.id));
    // The refused write left nothing in the shared vault state, so the memory vault could not have
    // supplied this key.
    EXPECT_EQ(store->stations()[0].token, paired.token);
    EXPECT_EQ(store->refusals().count(paired.id), 0u);
}

TEST_F(StoreAgainstFake, PairingSaysWhenTheKeyCouldNotBeKeptAnywhere) {
    vault->refuseWrites = true;
    // Has to be set before makeStore, which hands it to the store in place of the real file. With
    // both vaults refusing, no place is left for the key.
    fileVault = std::make_shared<stationtest::MemoryVaultState>();
    fileVault->refuseWrites = true;
    makeStore();
    const PairedStation paired = pairedFake();
    // Paired and listening works for this run; the sheet learns it was not kept.
    EXPECT_EQ(store->keyState(paired.id), StationStore::KeyState::notKept);
    // Both vaults give the same lastError text, so this shows that the reason is passed on, not
    // which of the two it came from.
    EXPECT_EQ(store->keyProblem(paired.id), QStringLiteral("refused by the test"));
    ASSERT_TRUE(waitFor([&] { return store->reachable().count(paired.id) > 0; }));
    EXPECT_TRUE(store->reachable().at(paired.id));
}

TEST_F(StoreAgainstFake, PollsMarkStationsAndKeepTheLastGoodState) {
    makeStore();
    int polls = 0;
    bool failed = false;
    // Connected before pairing so that the poll which pairing starts is counted. Once failed is
    // true it stays true, so a later good poll cannot hide a bad one.
    QObject::connect(store.get(), &StationStore::polled, &context, [&](const QString&, bool ok) {
        ++polls;
        failed = failed || !ok;
    });
    const PairedStation paired = pairedFake();
    ASSERT_TRUE(waitFor([&] { return polls == 1; }));  // the poll that pairing starts
    EXPECT_EQ(store->live().count(paired.id), 1u);
    station.always("GET /api/live", {500, ""});
    store->refresh();
    ASSERT_TRUE(waitFor([&] { return failed; }));
    EXPECT_FALSE(store->reachable().at(paired.id));
    EXPECT_EQ(store->live().at(paired.id).onAir.size(), 1u);  // the last good answer
    // One poll in flight per station: a refresh while one runs asks nothing more.
    station.always("GET /api/live", {200, FakeStation::defaultLive(), "application/json", "",
                                     std::chrono::milliseconds(300)});
    station.clearLog();
    store->refresh();
    store->refresh();
    store->refresh();
    // Twice the fake's 300 ms delay: a refresh that had merely been queued behind the first would
    // have time to show up as a second request.
    stationtest::spin(600);
    EXPECT_EQ(station.requests("GET", "/api/live").size(), 1u);
}

// Keeps the order it is given, because the tests depend on which alert comes first. Times are
// doubles, so 105 is written as 105.0, the form also seen in the notification key. The body wraps
// the title in bold tags to show that notifications pass markup on unchanged.
std::string alertsJson(std::initializer_list<std::pair<double, const char*>> alerts) {
    Json list = Json::array();
    for (const auto& [t, title] : alerts) {
        list.push_back({
            {"t",     t                                  },
            {"title", title                              },
            {"body",  std::string("<b>") + title + "</b>"}
        });
    }
    return Json{
        {"alerts", list}
    }
        .dump();
}

TEST_F(StoreAgainstFake, NewAlertsAreNotifiedThreeAtATime) {
    makeStore();
    const PairedStation paired = pairedFake();
    // The checks after each call read the notifier and the preferences without another wait, so
    // loadAlerts has to finish both before it calls back.
    auto load = [&] {
        bool done = false;
        store->loadAlerts(paired, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
    };
    {
        SCOPED_TRACE("first fetch: remembered, not notified");
        station.setAlerts(alertsJson({
            {100, "Old"}
        }));
        load();
        // Without a stored marker there is nothing to compare with, so the alert at 100 is taken
        // as already known and becomes the marker.
        EXPECT_TRUE(notifier.calls.empty());
        EXPECT_EQ(preferences.value("stations.alertsSeen"), (Json{
                                                                {"station-7", 100.0}
        }));
    }
    {
        SCOPED_TRACE("five newer ones: three, then a summary");
        station.setAlerts(alertsJson({
            {105, "E"  },
            {104, "D"  },
            {103, "C"  },
            {102, "B"  },
            {101, "A"  },
            {100, "Old"}
        }));
        load();
        // With the marker at 100, the alerts from 101 to 105 are new and 100 itself is not. E, D
        // and C get a call each and the other two share one: 3 + 1 = 4.
        ASSERT_EQ(notifier.calls.size(), 4u);
        EXPECT_EQ(notifier.calls[0].key, QStringLiteral("station-station-7-105.0-E"));
        EXPECT_EQ(notifier.calls[0].title, QStringLiteral("E"));
        EXPECT_EQ(notifier.calls[0].body, QStringLiteral("Roof/East\n<b>E</b>"));
        EXPECT_EQ(notifier.calls[2].title, QStringLiteral("C"));
        EXPECT_EQ(notifier.calls[3].title, QStringLiteral("2 more alerts from Roof/East"));
        // The list holds the whole answer, the old alert included; the marker limits what is
        // notified, not what is kept.
        EXPECT_EQ(store->alerts().at(paired.id).size(), 6u);
        EXPECT_EQ(preferences.value("stations.alertsSeen"), (Json{
                                                                {"station-7", 105.0}
        }));
    }
    {
        SCOPED_TRACE("notifications off: the marker still moves on");
        notifier.calls.clear();
        store->setNotify(false);
        station.setAlerts(alertsJson({
            {107, "G"},
            {106, "F"}
        }));
        load();
        // Loads the same two alerts again with notifications on. They stay quiet because the
        // marker reached 107 while notifications were off.
        store->setNotify(true);
        load();
        EXPECT_TRUE(notifier.calls.empty());
        EXPECT_EQ(preferences.value("stations.alertsSeen"), (Json{
                                                                {"station-7", 107.0}
        }));
    }
    {
        SCOPED_TRACE("not newest first: every newer alert counts, the first sets the marker");
        station.setAlerts(alertsJson({
            {108, "H"},
            {110, "J"},
            {107, "G"}
        }));
        load();
        // The marker stands at 107, so 108 and 110 are new and 107 is not. The next marker is the
        // first entry's 108, not the highest time.
        ASSERT_EQ(notifier.calls.size(), 2u);
        EXPECT_EQ(preferences.value("stations.alertsSeen"), (Json{
                                                                {"station-7", 108.0}
        }));
    }
}

// A slow fetch that answers after a newer one must not put the older list back.
TEST_F(StoreAgainstFake, AnOlderAlertFetchAnsweringLastIsDropped) {
    // Requests wait long enough here for the slow answer to arrive rather than time out.
    StationTiming timing = StationTiming().scaled(0.1);
    timing.requestTimeout = std::chrono::seconds(30);
    makeStore(timing);
    const PairedStation paired = pairedFake();
    // The poll after pairing fetches the alerts once; let it be done first.
    ASSERT_TRUE(waitFor([&] { return store->alerts().count(paired.id) > 0; }));
    // This answer serves the next request alone and carries just the alert at 100, two seconds
    // late. The request after it gets the list set below, with 101 and 100.
    station.once("GET /api/alerts", {
                                        200, alertsJson({{100, "Old"}}
                                         ), "application/json", "",
                                        std::chrono::milliseconds(2000)
    });
    station.setAlerts(alertsJson({
        {101, "New"},
        {100, "Old"}
    }));
    bool slowDone = false;
    bool fastDone = false;
    // The log already holds the fetch made after pairing, so the wait below counts from here.
    const size_t before = station.requests("GET", "/api/alerts").size();
    store->loadAlerts(paired, [&] { slowDone = true; });
    // The second fetch must not start before the first has reached the station, or it could be the
    // one that takes the slow answer.
    ASSERT_TRUE(stationtest::waitForRequests(station, "GET", "/api/alerts", before + 1));
    store->loadAlerts(paired, [&] { fastDone = true; });
    ASSERT_TRUE(waitFor([&] { return fastDone; }));
    EXPECT_FALSE(slowDone);  // the two really overlapped
    // A fetch whose answer is dropped still calls back, so a caller waiting for it is not left
    // hanging.
    ASSERT_TRUE(waitFor([&] { return slowDone; }));
    ASSERT_EQ(store->alerts().at(paired.id).size(), 2u);
    EXPECT_EQ(store->alerts().at(paired.id).front().title, QStringLiteral("New"));
}

TEST_F(StoreAgainstFake, AFirstAlertAtTimeZeroSetsNoMarker) {
    makeStore();
    const PairedStation paired = pairedFake();
    // An empty list and a list led by an alert at time 0 must both leave the preference absent; a
    // stored 0 would fail the check as well.
    for (const std::string& json : {
             alertsJson({          }
             ), alertsJson({{0, "Zero"}}
             )
    }) {
        bool done = false;
        station.setAlerts(json);
        store->loadAlerts(paired, [&] { done = true; });
        ASSERT_TRUE(waitFor([&] { return done; }));
        EXPECT_FALSE(preferences.value("stations.alertsSeen").has_value());
    }
}

// The stand-in station's scenes offer recordings a person can play: each listed clip is served as
// a WAV holding sound for as long as the list says.
TEST_F(StoreAgainstFake, SceneRecordingsAreListedAndHoldTheirSound) {
    makeStore();
    const PairedStation paired = pairedFake();
    fakestation::offerSceneRecordings(station, 1'710'000'000);
    const auto clips =
        await<StationClips>([&](auto done) { store->clips(paired, QString(), &context, done); });
    ASSERT_TRUE(clips.ok());
    ASSERT_EQ(clips.value().clips.size(), fakestation::sceneRecordings().size());
    QNetworkAccessManager network;
    for (const StationClips::Clip& clip : clips.value().clips) {
        SCOPED_TRACE(clip.file.toStdString());
        EXPECT_LT(clip.start, 1'710'000'000.0);
        QNetworkReply* reply = network.get(QNetworkRequest(store->clipURL(paired, clip)));
        ASSERT_TRUE(waitFor([&] { return reply->isFinished(); }));
        const QByteArray wav = reply->readAll();
        reply->deleteLater();
        // The header takes 44 bytes and the code below reads up to byte 43, so this has to stop
        // the test before any indexing. More than 44 means that there are samples.
        ASSERT_GT(wav.size(), 44);
        EXPECT_EQ(wav.left(4), QByteArray("RIFF"));
        // Bytes 4 to 7 hold a size and are left out; the format name and the first chunk's tag
        // follow at byte 8.
        EXPECT_EQ(wav.mid(8, 8), QByteArray("WAVEfmt "));
        // WAV stores the lowest byte first: 44 AC 00 00 in hex is 0xAC44, or 44100. The step
        // through unsigned char matters where char is signed, since a byte of 0x80 or more would
        // otherwise fill the higher bits with ones.
        const auto le32 = [&](int at) {
            return static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at]))
                   | static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 1])) << 8
                   | static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 2])) << 16
                   | static_cast<std::uint32_t>(static_cast<unsigned char>(wav[at + 3])) << 24;
        };
        // With the 44-byte header the sample rate stands at byte 24 and the length of the sound
        // data at byte 40.
        const std::uint32_t rate = le32(24);
        const std::uint32_t bytes = le32(40);
        ASSERT_EQ(static_cast<qsizetype>(bytes), wav.size() - 44);
        // One channel of two-byte samples takes 2 * rate bytes a second, so 16000 bytes at 8000 Hz
        // last one second. The tolerance is one sample, for durations that do not end exactly on
        // one.
        EXPECT_NEAR(static_cast<double>(bytes) / (2.0 * rate), clip.duration, 1.0 / rate);
        int loudest = 0;
        for (qsizetype at = 44; at + 1 < wav.size(); at += 2) {
            // Low byte first, then the high byte; the cast to 16 bits brings the sign back, so FF
            // FF becomes -1 and not 65535.
            const auto sample = static_cast<std::int16_t>(
                static_cast<unsigned char>(wav[at]) | static_cast<unsigned char>(wav[at + 1]) << 8);
            // Widened to int before abs, because 32768, the size of the lowest sample, does not
            // fit 16 signed bits.
            loudest = std::max(loudest, std::abs(static_cast<int>(sample)));
        }
        EXPECT_GT(loudest, 3'000);  // sound, not silence
    }
}

TEST_F(StoreAgainstFake, LogRecordingsAndStars) {
    makeStore();
    const PairedStation paired = pairedFake();
    const auto history =
        await<StationHistory>([&](auto done) { store->history(paired, &context, done); });
    ASSERT_TRUE(history.ok());
    EXPECT_EQ(history.value().totals.transmissions, 14);
    const auto clips = await<StationClips>(
        [&](auto done) { store->clips(paired, QStringLiteral("a&b=c+d #x"), &context, done); });
    ASSERT_TRUE(clips.ok());
    const auto asked = station.requests("GET", "/api/clips");
    // A single request also shows that neither pairing nor its poll asks for recordings by itself.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].query, "q=a%26b%3Dc%2Bd%20%23x");

    // No callback is passed here, so the effect is looked for in the fake's log.
    store->setStarred(paired, 145'500'000.0, true);
    ASSERT_TRUE(stationtest::waitForRequests(station, "POST", "/api/channel", 1));
    EXPECT_EQ(Json::parse(station.requests("POST", "/api/channel")[0].body),
              (Json{
                  {"freq",    145500000},
                  {"starred", 1        }
    }));

    StationClips::Clip clip;
    clip.file = QStringLiteral("2024-05-01 rec/1.wav");
    EXPECT_EQ(store->clipURL(paired, clip).toEncoded(), QByteArray("http://127.0.0.1:")
                                                            + QByteArray::number(station.port())
                                                            + "/clips/2024-05-01%20rec%2F1.wav");

    // From here on the history is refused, and the caller must get the station's own words and not
    // the general text with the status.
    station.always("GET /api/history", {403, R"({"error":"Not allowed"})"});
    const auto refused =
        await<StationHistory>([&](auto done) { store->history(paired, &context, done); });
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.failure().message, QStringLiteral("Not allowed"));
}

TEST_F(StoreAgainstFake, ListenPicksFrequencyAndModeAndReplacesEndedSessions) {
    makeStore();
    PairedStation paired = pairedFake();
    {
        SCOPED_TRACE("no live state yet: 145.5 MHz, narrow FM");
        store->stopListening();
        // A copy under an id that has no live state. The real id may already have one from the
        // poll that pairing started, and then the fallback would not be used.
        PairedStation unknown = paired;
        unknown.id = QStringLiteral("not-polled");
        store->listen(unknown, std::nullopt, std::nullopt);
        ASSERT_TRUE(store->listener());
        EXPECT_EQ(store->listener()->frequency(), 145'500'000.0);
        EXPECT_EQ(store->listener()->mode(), DemodMode::nfm);
    }
    station.setLive(R"({"activity":"scanning","detail":"d","receiver":true,"panoramas":[],
        "onAir":[{"freq":98100000,"band":"fm","bandName":"FM","mode":"WFM","snr":30,"bw":180000,
        "since":1,"last":2,"live":true,"digital":false,"count":1}]})");
    store->start();
    // The poll after pairing may have stored the fake's earlier state, so the wait looks for 98.1
    // MHz and not just for an entry.
    ASSERT_TRUE(waitFor([&] {
        const auto it = store->live().find(paired.id);
        return it != store->live().end() && it->second.onAir[0].freq == 98'100'000.0;
    }));
    RemoteListener* first = nullptr;
    {
        SCOPED_TRACE("the first on-air entry");
        station.clearLog();
        store->listen(paired, std::nullopt, std::nullopt);
        first = store->listener();
        ASSERT_TRUE(first);
        EXPECT_EQ(first->frequency(), 98'100'000.0);
        EXPECT_EQ(first->mode(), DemodMode::wfm);
        ASSERT_TRUE(stationtest::waitForRequests(station, "GET", "/api/remote/stream", 1));
        // Frequency, mode and bandwidth come from the on-air entry, squelch and gain from the
        // defaults.
        EXPECT_EQ(station.requests("GET", "/api/remote/stream").back().query,
                  "freq=98100000&mode=WFM&bw=180000&squelch=-150&gain=-1");
    }
    {
        SCOPED_TRACE("the same station again: a mode alone changes nothing, a frequency retunes");
        store->listen(paired, std::nullopt, DemodMode::am);
        EXPECT_EQ(store->listener(), first);
        EXPECT_EQ(first->mode(), DemodMode::wfm);
        // The same listener object moves to the new frequency, and the odd 4 Hz are dropped:
        // 99,000,004 becomes 99,000,000.
        store->listen(paired, 99'000'004.0, std::nullopt);
        EXPECT_EQ(store->listener(), first);
        EXPECT_EQ(first->frequency(), 99'000'000.0);
    }
    {
        SCOPED_TRACE("a session the station ended is replaced, not retuned");
        // Set before recordIQ, because the refusal has to be in place when the stream is asked for
        // again. Its error text becomes the text of the ended state.
        station.setStreamPlan(
            fakestation::StreamPlan::refusal(404, R"({"error":"The receiver is busy"})"));
        first->recordIQ(RemoteIQKind::Narrow);  // reconnects, and is refused
        ASSERT_TRUE(waitFor([&] { return first->state().isEnded(); }));
        EXPECT_EQ(first->state().text, QStringLiteral("The receiver is busy"));
        // Back to the normal stream first, or the session started next would be refused as well.
        station.setStreamPlan({});
        store->listen(paired, 99'500'000.0, std::nullopt);
        ASSERT_TRUE(store->listener());
        EXPECT_NE(store->listener(), first);
        EXPECT_EQ(store->listener()->frequency(), 99'500'000.0);
    }
    {
        SCOPED_TRACE("forgetting the station stops its session first");
        RemoteListener* running = store->listener();
        // QPointer turns null when its object is deleted. The check below accepts both outcomes:
        // the listener is gone, or it is still there and has ended as Stopped.
        QPointer<RemoteListener> watch(running);
        store->forget(paired);
        EXPECT_EQ(store->listener(), nullptr);
        EXPECT_TRUE(!watch
                    || watch->state() == RemoteListenerState::ended(QStringLiteral("Stopped")));
        ASSERT_TRUE(stationtest::waitForRequests(station, "POST", "/api/remote/unpair", 1));
        // Unpairing needs the key that forget also removes, so the request must still carry it.
        EXPECT_EQ(station.requests("POST", "/api/remote/unpair")[0].header("Authorization"),
                  "Bearer " + station.identity().token);
        EXPECT_EQ(store->live().count(paired.id), 0u);
        EXPECT_EQ(store->reachable().count(paired.id), 1u);  // kept, as are its alerts
        // The store uses the vault on another thread, so the removal can come after forget has
        // returned.
        EXPECT_TRUE(waitFor([&] { return !vault->item(paired.id).has_value(); }));
    }
}

TEST_F(StoreAgainstFake, ListenRefusesFrequenciesNoReceiverTunes) {
    makeStore();
    PairedStation paired = pairedFake();
    // The station's own list leads with an entry no receiver tunes.
    station.setLive(R"({"activity":"scanning","detail":"d","receiver":true,"panoramas":[],
        "onAir":[{"freq":1e300,"band":"fm","bandName":"FM","mode":"WFM","snr":30,"bw":180000,
        "since":1,"last":2,"live":true,"digital":false,"count":1}]})");
    store->start();
    ASSERT_TRUE(waitFor([&] {
        const auto it = store->live().find(paired.id);
        return it != store->live().end() && !it->second.onAir.empty();
    }));
    {
        SCOPED_TRACE("an on-air entry out of range is passed over");
        store->listen(paired, std::nullopt, std::nullopt);
        ASSERT_TRUE(store->listener());
        // These are the same defaults as for a station without live state. The mode falls back
        // together with the frequency: the entry's WFM is not used on its own.
        EXPECT_EQ(store->listener()->frequency(), 145'500'000.0);
        EXPECT_EQ(store->listener()->mode(), DemodMode::nfm);
    }
    RemoteListener* running = store->listener();
    // 3 GHz lies above the range that listen accepts and 100 kHz below it; 1e300 is a finite
    // number far outside it.
    for (double hz : {1e300, 3e9, 100'000.0}) {
        SCOPED_TRACE(hz);
        store->listen(paired, hz, DemodMode::wfm);
        EXPECT_EQ(store->listener(), running);
        EXPECT_EQ(running->frequency(), 145'500'000.0);
        EXPECT_EQ(running->mode(), DemodMode::nfm);
        // Another id would normally mean a new session in place of the running one, so the
        // frequency has to be refused before that one is stopped.
        PairedStation other = paired;
        other.id = QStringLiteral("another");
        store->listen(other, hz, DemodMode::wfm);
        EXPECT_EQ(store->listener(), running);
        EXPECT_FALSE(running->state().isEnded());
    }
    // Three frequencies with two calls each give six refusals and one beep for each. Passing over
    // the on-air entry earlier made no sound.
    EXPECT_EQ(*beeps, 6);
}

TEST_F(StoreAgainstFake, DebugListenAfterStart) {
    // The first store leaves the station in the file and its key in the vault, where the stores
    // built below find them.
    const PairedStation paired = [&] {
        makeStore();
        return pairedFake();
    }();
    for (const auto& [value, hz, mode] : {
             // The value is in MHz, so 100 becomes 100e6 Hz. 108 is already outside the range that
             // gets wide FM and falls to narrow FM.
             std::tuple{"100", 100e6, DemodMode::wfm},
             std::tuple{"108", 108e6, DemodMode::nfm}
    }) {
        SCOPED_TRACE(value);
        // Set before the store is built and started, and in scope for one turn of the loop, so
        // each store sees its own value.
        testsupport::ScopedEnv listen("SONDRELIX_DEBUG_STATION_LISTEN", std::string(value));
        makeStore().start();
        ASSERT_TRUE(waitFor([&] { return store->listener() != nullptr; }));
        EXPECT_EQ(store->listener()->frequency(), hz);
        EXPECT_EQ(store->listener()->mode(), mode);
        EXPECT_EQ(store->listener()->station().id, paired.id);
    }
    // The leading blank makes the value unusable: it is not trimmed, unlike a typed address.
    testsupport::ScopedEnv listen("SONDRELIX_DEBUG_STATION_LISTEN", std::string(" 100"));
    makeStore().start();
    // No event marks a session that does not start, so the loop runs for a fixed time in which one
    // could have appeared.
    stationtest::spin(300);
    EXPECT_EQ(store->listener(), nullptr);
}

}  // namespace

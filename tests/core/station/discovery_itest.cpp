// SPDX-License-Identifier: MIT
// Discovery on a real Avahi daemon. The program starts itself again as the first process of new
// network, mount and PID namespaces (testing/avahi/private-network.sh: loopback with multicast,
// a system bus and avahi-daemon of its own), where services are published with avahi-publish.
// Where namespaces or Avahi are not available the tests are skipped, naming why.
#include <QDir>
#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/common/atomic_file.h"
#include "core/platform/preference_store.h"
#include "core/station/station_store.h"
#include "scoped_env.h"
#include "station_fake_helpers.h"
#include "station_fakes.h"
#include "station_test_support.h"

namespace {

using fakestation::FakeStation;
using stationtest::waitFor;

// Drives StationStore's discovery against services that a real daemon advertises. main first runs
// outside the namespaces, checks the tools and replaces itself with unshare, which leads to a
// second run with SONDRELIX_AVAHI_NAMESPACE set; that run executes the tests. Whatever stands in
// the way is left as text in g_skipReason, which SetUp turns into a skip. Inside a test, Published
// objects advertise services, makeStore builds the store, and the test polls its lists with
// waitFor, since browsing and resolving finish later.
std::string g_skipReason;

// One DNS-SD service, advertised for as long as the object lives.
class Published {
public:
    // Waits up to 5 s for the registration. A constructor cannot use the ASSERT macros, so a
    // failure is only noted here and a test must check ok() before it goes on.
    Published(const QString& name, int port, const QStringList& txt) {
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("avahi-publish"),
                        QStringList{QStringLiteral("-s"), name, QStringLiteral("_sondrelix._tcp"),
                                    QString::number(port)}
                            + txt);
        // Output is gathered over the polls because the word can arrive in pieces; with the
        // channels merged, an error text reaches the failure message too.
        m_ok = waitFor(
            [&] {
                m_output += m_process.readAll();
                return m_output.contains("Established");
            },
            5000);
        if (!m_ok) {
            ADD_FAILURE() << "avahi-publish: " << m_output.toStdString();
        }
    }
    ~Published() {
        m_process.terminate();
        m_process.waitForFinished(2000);
    }
    bool ok() const { return m_ok; }

private:
    QProcess m_process;
    QByteArray m_output;
    bool m_ok = false;
};

class Discovery : public ::testing::Test {
protected:
    void SetUp() override {
        if (!g_skipReason.empty()) {
            GTEST_SKIP() << g_skipReason;
        }
        stationtest::app();
        QDir().mkpath(QString::fromStdString(dir.path()));
    }

    // The store gets plain pointers to preferences and notifier, and a vault that shares its state
    // with keys, so a test can put keys in before the store exists.
    StationStore& makeStore() {
        StationStore::Setup setup;
        setup.preferences = &preferences;
        setup.supportFolder = QString::fromStdString(dir.path());
        setup.tokens = std::make_unique<stationtest::MemoryVault>(keys);
        setup.notifier = &notifier;
        setup.discovery = true;
        setup.listener.timing = StationTiming().scaled(0.1);  // resolutions end after 800 ms
        store = std::make_unique<StationStore>(std::move(setup));
        return *store;
    }

    // Returns a copy, so a result stays valid when the list changes during a later wait; nothing
    // when no entry has the name.
    std::optional<StationStore::Found> found(const QString& name) const {
        for (const auto& entry : store->found()) {
            if (entry.name == name) {
                return entry;
            }
        }
        return std::nullopt;
    }

    testsupport::TempDir dir;
    PreferenceStore preferences{QString::fromStdString(dir.file("preferences.json"))};
    std::shared_ptr<stationtest::MemoryVaultState> keys =
        std::make_shared<stationtest::MemoryVaultState>();
    stationtest::RecordingNotifier notifier;
    // Declared last so that it is destroyed first, while the preferences and notifier it points to
    // still exist.
    std::unique_ptr<StationStore> store;
};

TEST_F(Discovery, AdvertisedStationsAreListedWithTheirAddress) {
    FakeStation station;
    Published roof(QStringLiteral("Roof Station"), station.port(),
                   {QStringLiteral("id=station-7"), QStringLiteral("ver=1.4.0")});
    Published bare(QStringLiteral("a bare one"), station.port(), {});
    ASSERT_TRUE(roof.ok() && bare.ok());
    makeStore().start();
    // A name can be listed before its address is known, so the wait is for the host as well.
    ASSERT_TRUE(waitFor(
        [&] {
            const auto entry = found(QStringLiteral("Roof Station"));
            return entry && entry->host && found(QStringLiteral("a bare one"));
        },
        10000));
    const auto entry = *found(QStringLiteral("Roof Station"));
    EXPECT_EQ(entry.id, QStringLiteral("Roof Station"));
    EXPECT_EQ(entry.stationID, QStringLiteral("station-7"));
    EXPECT_EQ(entry.version, QStringLiteral("1.4.0"));
    EXPECT_EQ(entry.host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(entry.port, station.port());
    // Sorted by code point: upper case first.
    EXPECT_EQ(store->found().front().name, QStringLiteral("Roof Station"));
    EXPECT_EQ(store->unpaired().size(), 2);
    EXPECT_TRUE(waitFor([&] { return !found(QStringLiteral("a bare one"))->stationID; }));
}

TEST_F(Discovery, AMovedStationIsSuggestedNeverMoved) {
    FakeStation station;
    // Its service below claims station-7, but the server itself has another identity.
    FakeStation impostor(fakestation::StationIdentity{"someone-else", "Fake", "x", "0"});
    // Paired long ago at an address that no longer answers.
    ASSERT_TRUE(writeFileAtomically(QString::fromStdString(dir.file("stations.json")),
                                    R"([{"added":"2024-05-01T10:20:30Z","host":"127.0.0.1",
                                        "id":"station-7","name":"Roof","port":1}])"));
    // With the key in the vault the store has something to give away, without which the check for
    // Authorization headers below would prove nothing.
    keys->set(QStringLiteral("station-7"), QString::fromStdString(station.identity().token));
    Published claim(QStringLiteral("Also station-7"), impostor.port(),
                    {QStringLiteral("id=station-7")});
    Published real(QStringLiteral("Roof Station"), station.port(),
                   {QStringLiteral("id=station-7")});
    ASSERT_TRUE(claim.ok() && real.ok());
    makeStore().start();
    ASSERT_TRUE(waitFor(
        [&] { return store->suggestedAddresses().count(QStringLiteral("station-7")); }, 10000));
    const auto suggestion = store->suggestedAddresses().at(QStringLiteral("station-7"));
    EXPECT_EQ(suggestion.port, station.port());
    EXPECT_EQ(store->stations()[0].port, 1);  // not moved
    stationtest::spin(500);
    EXPECT_EQ(store->suggestedAddresses().at(QStringLiteral("station-7")), suggestion);
    // Neither server has seen the key; the impostor was asked for its hello only.
    for (const auto* server : {&station, &impostor}) {
        for (const auto& request : server->requests()) {
            EXPECT_FALSE(request.hasHeader("Authorization")) << request.path;
        }
    }
    EXPECT_TRUE(store->unpaired().isEmpty());

    // The port changes from 1 within the call; reachability follows only after the new address has
    // answered, hence the wait.
    store->acceptSuggestedAddress(QStringLiteral("station-7"));
    EXPECT_EQ(store->stations()[0].port, station.port());
    ASSERT_TRUE(waitFor([&] {
        const auto it = store->reachable().find(QStringLiteral("station-7"));
        return it != store->reachable().end() && it->second;
    }));
    EXPECT_TRUE(store->suggestedAddresses().empty());
}

TEST_F(Discovery, AServiceWhosePortRefusesGetsNoAddress) {
    int closedPort = 0;
    {
        // The server takes a port and gives it up at the end of the block, which leaves a number
        // where connections are refused.
        FakeStation gone;
        closedPort = gone.port();
    }
    Published dead(QStringLiteral("Dead Station"), closedPort, {QStringLiteral("id=dead")});
    ASSERT_TRUE(dead.ok());
    makeStore().start();
    ASSERT_TRUE(waitFor([&] { return found(QStringLiteral("Dead Station")).has_value(); }, 10000));
    // The station id shows that the service's text was read, so a missing host later is not just a
    // resolution that never began.
    ASSERT_TRUE(waitFor(
        [&] { return found(QStringLiteral("Dead Station"))->stationID.has_value(); }, 10000));
    stationtest::spin(1500);  // past the 800 ms resolve limit
    EXPECT_FALSE(found(QStringLiteral("Dead Station"))->host.has_value());
}

// Goes through the shell, which "command -v" needs as it is a shell built-in. True only for exit
// status 0.
bool runs(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The variable marks the second run; without it the program would start itself again without
    // end.
    if (!std::getenv("SONDRELIX_AVAHI_NAMESPACE")) {
        for (const char* tool :
             {"avahi-daemon", "avahi-publish", "avahi-browse", "ip", "dbus-daemon", "unshare"}) {
            if (!runs(std::string("command -v ") + tool)) {
                g_skipReason = std::string(tool) + " is not installed";
            }
        }
        const std::string root = "unshare --net --mount --pid --fork --mount-proc";
        const std::string mapped =
            "unshare --map-root-user --net --mount --pid --fork --mount-proc";
        std::string unshare;
        if (g_skipReason.empty()) {
            // Tried with "true" first, because after execvp a failing unshare could no longer be
            // turned into a skip. The plain form needs root; --map-root-user adds a user namespace
            // for other users.
            if (runs(root + " true")) {
                unshare = root;
            } else if (runs(mapped + " true")) {
                unshare = mapped;
            } else {
                g_skipReason = "cannot make network, mount and PID namespaces here";
            }
        }
        if (g_skipReason.empty()) {
            setenv("SONDRELIX_AVAHI_NAMESPACE", "1", 1);
            std::vector<std::string> words;
            // Splits at single spaces. For "unshare --net" the first word ends at 7 and the next
            // starts at 8; no space follows, so next becomes the length 13, and at = 14 ends the
            // loop.
            for (size_t at = 0, next; at < unshare.size(); at = next + 1) {
                next = unshare.find(' ', at);
                next = next == std::string::npos ? unshare.size() : next;
                words.push_back(unshare.substr(at, next - at));
            }
            words.push_back("--");
            words.push_back("/bin/sh");
            words.push_back(SONDRELIX_SOURCE_DIR "/testing/avahi/private-network.sh");
            std::vector<char*> args;
            // Pointers are taken only once words is complete: a later push_back could move the
            // strings and leave them dangling.
            for (std::string& w : words) {
                args.push_back(w.data());
            }
            for (int i = 0; i < argc; ++i) {
                args.push_back(argv[i]);
            }
            args.push_back(nullptr);
            // Returns only on failure; the tests then run in this process, as skips.
            execvp(args[0], args.data());
            g_skipReason = "unshare could not be started";
        }
    } else if (!runs("avahi-browse --all --terminate")) {
        g_skipReason = "avahi-daemon did not start in the private namespace";
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

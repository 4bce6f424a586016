// SPDX-License-Identifier: MIT
// Station alerts as desktop notifications, through a fake notification daemon on a private
// session bus (the program starts itself again under dbus-run-session; without it the tests are
// skipped, naming why).
#include <QDBusConnection>
#include <QDir>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/platform/preference_store.h"
#include "core/station/station_store.h"
#include "fake_notification_server.h"
#include "scoped_env.h"
#include "station_fake_helpers.h"
#include "station_fakes.h"
#include "station_test_support.h"

namespace {

using fakestation::FakeStation;
using json_coding::Json;

// One test takes a StationStore from pairing through two loads of alerts and checks what the fake
// daemon received. main runs first and decides which bus the process sees: a run without the
// environment variable sets it and tries to replace itself, and a run that finds it goes straight
// to the tests. This pointer is the link between the two: it stays null unless the replacement
// failed, and the test reads it before it touches the bus.
const char* g_skipReason = nullptr;

TEST(StationAlerts, ReachTheDesktopAsPlainText) {
    if (g_skipReason) {
        GTEST_SKIP() << g_skipReason;
    }
    stationtest::app();
    if (!QDBusConnection::sessionBus().isConnected()) {
        GTEST_SKIP() << "no session bus";
    }
    fakenotify::NotificationServerThread daemon;
    ASSERT_TRUE(daemon.startAndRegister());

    testsupport::TempDir dir;
    PreferenceStore preferences(QString::fromStdString(dir.file("preferences.json")));
    FakeStation station;
    StationStore::Setup setup;
    setup.preferences = &preferences;
    setup.supportFolder = QString::fromStdString(dir.path());
    setup.tokens = std::make_unique<stationtest::MemoryVault>();
    setup.discovery = false;
    setup.listener.timing = StationTiming().scaled(0.1);
    StationStore store(std::move(setup));  // with a notifier of its own, on the bus
    QObject context;
    const auto paired = stationtest::await<PairedStation>([&](auto done) {
        store.pair(QStringLiteral("127.0.0.1"), station.port(), QStringLiteral("123456"), &context,
                   done);
    });
    ASSERT_TRUE(paired.ok());

    auto load = [&](const Json& alerts) {
        station.setAlerts(Json{
            {"alerts",
             alerts}
        }.dump());
        bool done = false;
        store.loadAlerts(paired.value(), [&] { done = true; });
        ASSERT_TRUE(stationtest::waitFor([&] { return done; }));
    };
    // The first load only sets the starting point. Its alert at t 10 raises no notification, as
    // none of the four counted below comes from it.
    load(Json::array({
        {{"t", 10}, {"title", "Old"}, {"body", "seen"}}
    }));
    Json fresh = Json::array();
    // Newest first, t 15 down to 11, gives five unseen alerts. Three are shown one by one (15, 14,
    // 13) and the fourth notification sums up the other 5 - 3 = 2.
    for (int t = 15; t > 10; --t) {
        fresh.push_back({
            {"t",     t                                 },
            {"title", "Call <" + std::to_string(t) + ">"},
            {"body",  "<img src=x> & \"more\""          }
        });
    }
    load(fresh);
    ASSERT_TRUE(stationtest::waitFor([&] { return daemon.received().size() == 4; }));
    // The wait above ends as soon as four have arrived; this pause gives a surplus fifth time to
    // show up and fail the count.
    stationtest::spin(100);
    const auto received = daemon.received();
    ASSERT_EQ(received.size(), 4u);
    EXPECT_EQ(received[0].summary, QStringLiteral("Call <15>"));
    // The body is escaped because notification daemons may read markup in it, while the summary
    // keeps its angle brackets as they are.
    EXPECT_EQ(received[0].body,
              QStringLiteral("Roof/East\n&lt;img src=x&gt; &amp; &quot;more&quot;"));
    EXPECT_EQ(received[2].summary, QStringLiteral("Call <13>"));
    EXPECT_EQ(received[3].summary, QStringLiteral("2 more alerts from Roof/East"));
    for (const auto& r : received) {
        EXPECT_TRUE(r.actions.isEmpty());  // nothing to open on a click
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("SONDRELIX_PRIVATE_BUS")) {
        // Set before the exec so that the new process inherits it; without it each run would start
        // another one.
        setenv("SONDRELIX_PRIVATE_BUS", "1", 1);
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        // Reached only if execvp failed, since on success it doesn't return.
        g_skipReason =
            "dbus-run-session is not available: the alert tests need a private "
            "session bus";
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: MIT
// Channel alerts through a desktop notification server. The test runs on a private session bus
// (it starts itself again under dbus-run-session) with a fake notification server living on its
// own thread and its own bus connection, so the notifier's calls cross the bus for real.
#include <cstdlib>
#include <mutex>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QThread>
#include <QVariantMap>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/platform/notifier.h"
#include "core/scanner/activity_log.h"
#include "scanner_fixtures.h"
#include "scoped_env.h"

namespace {

// One Notify call as it arrived over the bus. Icon, hints and timeout are dropped on arrival, so
// no test can check them through this record.
struct NotifyCall {
    QString app;
    uint replaces;
    QString summary;
    QString body;
    QStringList actions;
};

// What a desktop's notification daemon does, as far as the notifier can tell.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // Returns a copy made under the lock: the test thread reads it while Notify may be appending
    // on the server's thread.
    std::vector<NotifyCall> calls() {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_calls;
    }

public Q_SLOTS:
    // Runs on the server's thread for each call from the bus. The call is recorded before the id
    // is returned, so once the notifier has its id the call can be read through calls().
    uint Notify(const QString& app, uint replaces, const QString& /*icon*/, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap& /*hints*/,
                int /*timeout*/) {
        std::lock_guard<std::mutex> g(m_mutex);
        m_calls.push_back(NotifyCall{app, replaces, summary, body, actions});
        // A replacement keeps the id it names; otherwise a new one is counted up. The first call
        // with replaces 0 gets 41, and a later call with replaces 41 gets 41 again.
        return replaces != 0 ? replaces : ++m_lastId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
    void CloseNotification(uint id) { Q_EMIT NotificationClosed(id, 3); }
    // Called (queued) from the test thread: the user clicks a notification.
    void click(uint id) { Q_EMIT ActionInvoked(id, QStringLiteral("default")); }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& actionKey);
    void NotificationClosed(uint id, uint reason);

private:
    // Guards both m_calls and m_lastId.
    std::mutex m_mutex;
    std::vector<NotifyCall> m_calls;
    // Ids start at 41: clear of 0, which stands for "replaces nothing", and of the 7 a test uses
    // as somebody else's notification.
    uint m_lastId = 40;
};

// The server's thread: its own bus connection, its objects and event loop live there.
class ServerThread : public QThread {
public:
    // Points at an object on run()'s stack, so it may be used only between ready turning true and
    // the thread being told to quit.
    FakeNotificationServer* server = nullptr;
    std::atomic<bool> ready{false};

protected:
    // The server is constructed here rather than as a member so that it belongs to this thread;
    // queued clicks are then delivered by exec() below.
    void run() override {
        FakeNotificationServer s;
        QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                                            QStringLiteral("fake-server"));
        // The object is exported before the name is claimed, so a client that sees the name
        // already finds something to call.
        bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &s,
                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals);
        bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
        server = &s;
        // Set after the pointer: whoever reads true here also sees server filled in.
        ready = true;
        exec();
        bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        server = nullptr;
        // Frees the connection's name within the process, so the next test's thread opens a new
        // connection under it.
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-server"));
    }
};

// Polls the condition while running the test thread's event loop, without which D-Bus replies and
// signals would not reach the notifier. The condition is evaluated once more at the end, so one
// met right at the deadline still counts. With a condition that is never true it simply runs the
// loop for the given time.
template <typename Pred>
bool waitFor(Pred pred, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return pred();
}

// A report of one sweep that heard a single channel. Only the date varies between calls, so the
// spacing of the dates alone decides whether the log sees one transmission going on or a new one.
SweepReport sweep(Timestamp date) {
    SweepReport r;
    r.date = date;
    r.duration = 2;
    r.presetIDs = {QStringLiteral("marine")};
    SweepReport::Heard h;
    h.frequency = 156'800'000;
    h.presetID = QStringLiteral("marine");
    h.mode = DemodMode::nfm;
    h.snrDB = 25;
    h.channelSNR = 18;
    h.bandwidth = 11000;
    r.heard = {h};
    return r;
}

class Alerts : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scannertest::app();
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus";
        }
    }
    // Skipping here still leads to TearDown, which is harmless: quitting and waiting for a thread
    // that never started returns at once.
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no session bus";
        }
        thread.start();
        // ready tells only that the thread has got that far; the bus itself is then asked, over
        // the test's own connection, whether the name has an owner.
        ASSERT_TRUE(waitFor([&] { return thread.ready.load(); }));
        ASSERT_TRUE(waitFor([] {
            return QDBusConnection::sessionBus()
                .interface()
                ->isServiceRegistered(QStringLiteral("org.freedesktop.Notifications"))
                .value();
        }));
    }
    // Waiting lets run() give up the service name before the next test claims it, and before the
    // thread object is destroyed.
    void TearDown() override {
        thread.quit();
        thread.wait();
    }
    ServerThread thread;
};

}  // namespace

TEST_F(Alerts, NotifyReplaceAndClick) {
    testsupport::TempDir dir;
    scannertest::FakeClock clock;
    ActivityEnvironment env;
    env.clock = clock.clock();
    env.zone = QTimeZone(0);
    auto notifier = std::make_unique<Notifier>();
    // The log takes ownership of the notifier below; this pointer is valid only as long as the log
    // lives.
    Notifier* n = notifier.get();
    std::vector<std::pair<QString, uint>> posted;
    QObject::connect(n, &Notifier::posted,
                     [&](const QString& key, uint id) { posted.emplace_back(key, id); });
    ActivityLog log(QString::fromStdString(dir.file("activity.json")), env, std::move(notifier));
    std::vector<double> opened;
    log.onOpenChannel = [&](const ChannelActivity& c) { opened.push_back(c.frequency); };

    const auto t0 = scannertest::at("2026-03-02T10:00:00Z");
    log.record(sweep(t0));
    // Switched on after the first sweep, so that sweep raises no alert and the one at 60 s is the
    // first.
    log.setAlert(true, 156'800'000);
    log.record(sweep(addSeconds(t0, 60)));  // a new transmission: an alert
    ASSERT_TRUE(waitFor([&] { return posted.size() == 1; }));
    auto calls = thread.server->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].summary, QStringLiteral("156.8000 MHz is on air"));
    EXPECT_EQ(calls[0].body, QStringLiteral("Marine \u00B7 Voice FM. Click to listen."));
    EXPECT_EQ(calls[0].replaces, 0u);
    EXPECT_TRUE(calls[0].actions.contains(QStringLiteral("default")));
    EXPECT_EQ(posted[0].first, QStringLiteral("channel-156800000"));
    ASSERT_TRUE(log.lastAlert().has_value());

    // Two seconds after the last sweep is the same transmission; 120 s, a gap of 58 s, is a new
    // one.
    log.record(sweep(addSeconds(t0, 62)));   // continues: no alert
    log.record(sweep(addSeconds(t0, 120)));  // the next one replaces the first
    ASSERT_TRUE(waitFor([&] { return posted.size() == 2; }));
    calls = thread.server->calls();
    ASSERT_EQ(calls.size(), 2u);
    // The notifier must hand back the id the server gave it, here 41, which the server then
    // returns again.
    EXPECT_EQ(calls[1].replaces, posted[0].second);

    // A click on someone else's notification does nothing; on ours it opens the channel.
    QMetaObject::invokeMethod(thread.server, "click", Qt::QueuedConnection, Q_ARG(uint, 7));
    // Queued calls are handled in order, so the foreign click has been dealt with before this one
    // opens the channel.
    QMetaObject::invokeMethod(thread.server, "click", Qt::QueuedConnection,
                              Q_ARG(uint, posted[1].second));
    ASSERT_TRUE(waitFor([&] { return !opened.empty(); }));
    // Leaves time for an unwanted second opening to arrive before the list is compared.
    waitFor([] { return false; }, 100);
    EXPECT_EQ(opened, std::vector<double>{156'800'000});
}

TEST_F(Alerts, BodiesAreShownAsText) {
    Notifier n;
    std::vector<uint> ids;
    QObject::connect(&n, &Notifier::posted, [&](const QString&, uint id) { ids.push_back(id); });
    n.notify(QStringLiteral("station-1"), QStringLiteral("<b>Harbour</b>"),
             QStringLiteral("<img src=x> & \"more\""), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return ids.size() == 1; }));
    const auto calls = thread.server->calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].body, QStringLiteral("&lt;img src=x&gt; &amp; &quot;more&quot;"));
    EXPECT_TRUE(calls[0].actions.isEmpty());  // no frequency: nothing to click
}

// Outside the fixture, so no server thread runs and nobody owns the notification name, whether or
// not there is a bus.
TEST(AlertsWithoutServer, ReachTheLogAndSendNothing) {
    scannertest::app();
    testsupport::TempDir dir;
    scannertest::FakeClock clock;
    ActivityEnvironment env;
    env.clock = clock.clock();
    auto notifier = std::make_unique<Notifier>();
    Notifier* n = notifier.get();
    int posted = 0;
    QObject::connect(n, &Notifier::posted, [&](const QString&, uint) { ++posted; });
    ActivityLog log(QString::fromStdString(dir.file("activity.json")), env, std::move(notifier));
    EXPECT_FALSE(n->isAvailable());
    const auto t0 = scannertest::at("2026-03-02T10:00:00Z");
    log.record(sweep(t0));
    log.setAlert(true, 156'800'000);
    log.record(sweep(addSeconds(t0, 60)));
    EXPECT_TRUE(log.lastAlert().has_value());  // the in-app banner still shows it
    waitFor([] { return false; }, 50);
    EXPECT_EQ(posted, 0);
}

// Runs the tests on a private session bus: the process starts itself again under
// dbus-run-session, once.
int main(int argc, char** argv) {
    // The variable survives the exec, so the restarted process skips this block instead of
    // starting itself again.
    if (!std::getenv("SONDRELIX_PRIVATE_BUS")) {
        setenv("SONDRELIX_PRIVATE_BUS", "1", 1);
        // The "--" ends dbus-run-session's own options, so test flags among the arguments reach
        // this program.
        std::vector<char*> args{const_cast<char*>("dbus-run-session"), const_cast<char*>("--")};
        for (int i = 0; i < argc; ++i) {
            args.push_back(argv[i]);
        }
        args.push_back(nullptr);
        execvp("dbus-run-session", args.data());
        // execvp returns only when it fails, so from here on the process carries on without a
        // private bus.
        std::fprintf(stderr,
                     "notifier_itest: dbus-run-session is not available; the alert tests that "
                     "need a session bus are skipped\n");
        unsetenv("DBUS_SESSION_BUS_ADDRESS");
        // An address nothing listens on keeps the tests off the user's real desktop bus: the
        // connection fails and the Alerts fixture skips.
        setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sondrelix-no-bus", 1);
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "notifier_itest.moc"

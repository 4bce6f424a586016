// SPDX-License-Identifier: MIT
// The appearance service against a fake desktop portal on a private session bus. The program
// re-runs itself under dbus-run-session, on a bus that knows none of this computer's services:
// where a desktop's portal is installed, the standard session bus would start it by activation
// and it would take the name from the fake. The fake portal is served from its own thread,
// because a blocking call to a server on the calling thread would deadlock.
#include <atomic>
#include <cstdlib>
#include <memory>
#include <vector>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/platform/appearance_service.h"
#include "scoped_env.h"

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

class FakePortal : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")

public:
    std::atomic<uint> scheme{0};
    std::atomic<int> reads{0};
    std::atomic<bool> answersText{false};  // a broken portal: text where a number belongs

public Q_SLOTS:
    // The real portal answers with a variant holding a variant.
    QDBusVariant Read(const QString& group, const QString& key) {
        ++reads;
        if (group != QLatin1String("org.freedesktop.appearance")
            || key != QLatin1String("color-scheme")) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QString())));
        }
        if (answersText) {
            return QDBusVariant(QVariant::fromValue(QDBusVariant(QStringLiteral("dark"))));
        }
        return QDBusVariant(QVariant::fromValue(QDBusVariant(QVariant(scheme.load()))));
    }
};

// Owns the portal's connection, name and thread.
class PortalFixture {
public:
    explicit PortalFixture(uint scheme) {
        m_thread.start();
        m_portal->scheme = scheme;
        m_portal->moveToThread(&m_thread);
        m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus,
                                              QStringLiteral("fake-portal"));
        EXPECT_TRUE(m_bus.registerObject(kPath, m_portal.get(), QDBusConnection::ExportAllSlots));
        EXPECT_TRUE(m_bus.registerService(kService));
    }
    ~PortalFixture() {
        m_bus.unregisterService(kService);
        m_bus.unregisterObject(kPath);
        QDBusConnection::disconnectFromBus(QStringLiteral("fake-portal"));
        m_thread.quit();
        m_thread.wait();
        m_portal.reset();  // its thread has finished
    }

    void emitChanged(const QString& group, const QString& key, uint value) {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
        signal << group << key << QVariant::fromValue(QDBusVariant(QVariant(value)));
        ASSERT_TRUE(m_bus.send(signal));
    }

    FakePortal& portal() { return *m_portal; }

private:
    QThread m_thread;
    std::unique_ptr<FakePortal> m_portal = std::make_unique<FakePortal>();
    QDBusConnection m_bus{QString()};
};

// Runs the event loop until `done` or about two seconds have gone by.
template <typename F>
bool spinUntil(F done) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < 2000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return done();
}

class AppearancePortal : public ::testing::Test {
protected:
    void SetUp() override {
        if (!QDBusConnection::sessionBus().isConnected()) {
            GTEST_SKIP() << "no private session bus (dbus-run-session missing)";
        }
        // Nothing on this bus may stand in for the fake, or answer where no portal is meant to.
        const QStringList activatable =
            QDBusConnection::sessionBus().interface()->activatableServiceNames();
        ASSERT_FALSE(activatable.contains(kService)) << "the bus can start the real portal";
    }
    testsupport::ScopedEnv m_noOverride{"SONDRELIX_DEBUG_APPEARANCE", std::nullopt};
};

}  // namespace

TEST_F(AppearancePortal, NoPortalOnTheBusFallsBackToThePalette) {
    AppearanceService service;
    service.setPaletteIsDark(true);
    QElapsedTimer timer;
    timer.start();
    service.start();
    EXPECT_FALSE(service.portalScheme().has_value());
    EXPECT_TRUE(service.isDark());
    // A missing portal is an immediate error from the bus, not a wait for the time-out.
    EXPECT_LT(timer.elapsed(), 5 * AppearanceService::kPortalTimeoutMs);
}

TEST_F(AppearancePortal, ReadsTheSchemeAndFollowsItsChanges) {
    PortalFixture fake(kPortalPreferDark);
    AppearanceService service;
    std::vector<Appearance> seen;
    QObject::connect(&service, &AppearanceService::appearanceChanged,
                     [&](Appearance a) { seen.push_back(a); });
    service.start();
    EXPECT_EQ(service.portalScheme(), kPortalPreferDark);
    EXPECT_TRUE(service.isDark());

    // A change of another setting is not ours.
    fake.emitChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                     kPortalPreferLight);
    fake.emitChanged(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                     kPortalPreferLight);
    fake.emitChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                     kPortalPreferLight);
    ASSERT_TRUE(spinUntil([&] { return !service.isDark(); }));
    EXPECT_EQ(service.portalScheme(), kPortalPreferLight);

    fake.emitChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                     kPortalPreferDark);
    ASSERT_TRUE(spinUntil([&] { return service.isDark(); }));
    EXPECT_EQ(seen,
              (std::vector<Appearance>{Appearance::Dark, Appearance::Light, Appearance::Dark}));
}

TEST_F(AppearancePortal, NoPreferenceLeavesItToThePalette) {
    PortalFixture fake(kPortalNoPreference);
    AppearanceService service;
    service.setPaletteIsDark(false);
    service.start();
    EXPECT_EQ(service.portalScheme(), kPortalNoPreference);
    EXPECT_FALSE(service.isDark());
    service.setPaletteIsDark(true);
    EXPECT_TRUE(service.isDark());
}

TEST_F(AppearancePortal, MalformedAnswerLeavesItToThePalette) {
    PortalFixture fake(kPortalPreferDark);
    fake.portal().answersText = true;
    AppearanceService service;
    service.setPaletteIsDark(false);
    service.start();
    EXPECT_FALSE(service.portalScheme().has_value());
    EXPECT_FALSE(service.isDark());
    // A later well-formed change is still followed.
    fake.emitChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                     kPortalPreferDark);
    EXPECT_TRUE(spinUntil([&] { return service.isDark(); }));
}

TEST_F(AppearancePortal, OverrideIgnoresThePortalAndItsChanges) {
    testsupport::ScopedEnv forced("SONDRELIX_DEBUG_APPEARANCE", "light");
    PortalFixture fake(kPortalPreferDark);
    AppearanceService service;
    service.start();
    EXPECT_TRUE(service.isForced());
    EXPECT_FALSE(service.isDark());
    EXPECT_EQ(fake.portal().reads.load(), 0);
    fake.emitChanged(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                     kPortalPreferDark);
    spinUntil([] { return false; });
    EXPECT_FALSE(service.isDark());
}

int main(int argc, char** argv) {
    // Re-run under a private session bus so the real desktop's portal is never asked.
    if (std::getenv("SONDRELIX_PRIVATE_BUS") == nullptr) {
        const QString runner = QStandardPaths::findExecutable(QStringLiteral("dbus-run-session"));
        if (!runner.isEmpty()) {
            ::setenv("SONDRELIX_PRIVATE_BUS", "1", 1);
            std::vector<char*> args;
            const QByteArray runnerPath = runner.toLocal8Bit();
            args.push_back(const_cast<char*>(runnerPath.constData()));
            args.push_back(const_cast<char*>("--config-file=" SONDRELIX_BARE_BUS_CONFIG));
            args.push_back(const_cast<char*>("--"));
            for (int i = 0; i < argc; ++i) {
                args.push_back(argv[i]);
            }
            args.push_back(nullptr);
            ::execv(runnerPath.constData(), args.data());
            perror("execv dbus-run-session");
        }
        std::fprintf(stderr, "dbus-run-session not found: the portal tests are skipped\n");
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/sondrelix-no-bus", 1);
    }
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#include "appearance_portal_itest.moc"

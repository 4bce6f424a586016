// SPDX-License-Identifier: MIT
#include "fake_notification_server.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QVariantMap>

namespace fakenotify {

// The exported object; its slots are the daemon's methods.
class Server : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    explicit Server(NotificationServerThread& owner) : m_owner(owner) {}

public Q_SLOTS:
    uint Notify(const QString& app, uint replaces, const QString&, const QString& summary,
                const QString& body, const QStringList& actions, const QVariantMap&, int) {
        // Shared with received(), which is called from other threads.
        std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_received.push_back({app, replaces, summary, body, actions});
        // A replacement keeps its id, a new notification takes the next one: the first call with
        // `replaces` 0 returns 101, a later one with `replaces` 101 returns 101 again, and the
        // next new one gets 102.
        return replaces != 0 ? replaces : ++m_lastId;
    }
    QStringList GetCapabilities() { return {QStringLiteral("body"), QStringLiteral("actions")}; }
    void CloseNotification(uint) {}

private:
    NotificationServerThread& m_owner;
    uint m_lastId = 100;
};

NotificationServerThread::NotificationServerThread() = default;

NotificationServerThread::~NotificationServerThread() {
    // The thread has to end before the members go, since run() and the server's slots use them
    // through this object.
    quit();
    wait();
}

bool NotificationServerThread::startAndRegister(int timeoutMs) {
    start();
    QElapsedTimer timer;
    timer.start();
    // m_ready is 0 while undecided, 1 once registered and -1 on failure, so a failure ends the
    // wait early. After a timeout the thread is still running and may register later.
    while (m_ready.load() == 0 && timer.elapsed() < timeoutMs) {
        QThread::msleep(2);
    }
    return m_ready.load() == 1;
}

std::vector<Received> NotificationServerThread::received() const {
    std::lock_guard lock(m_mutex);
    return m_received;
}

void NotificationServerThread::run() {
    const QString connection = QStringLiteral("fake-notification-server");
    {
        // Created inside run() so that it belongs to this thread and its slots run in the exec()
        // below. The inner scope destroys it and the bus handle before the connection is closed by
        // name.
        Server server(*this);
        QDBusConnection bus =
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
        const bool registered =
            bus.isConnected()
            && bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), &server,
                                  QDBusConnection::ExportAllSlots)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
        // Stored only after the name is held, so a caller that sees 1 can send at once; calls
        // arriving before exec() wait in the event queue.
        m_ready.store(registered ? 1 : -1);
        if (registered) {
            exec();
            bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        }
    }
    QDBusConnection::disconnectFromBus(connection);
}

}  // namespace fakenotify

#include "fake_notification_server.moc"

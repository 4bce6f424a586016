// SPDX-License-Identifier: MIT
#include "core/platform/notifier.h"

#include <cmath>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QMetaObject>
#include <QPointer>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

}  // namespace

Notifier::Notifier(QObject* parent) : QObject(parent) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    m_connected = bus.isConnected();
    if (!m_connected) {
        return;
    }
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(onActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(onNotificationClosed(uint, uint)));
}

Notifier::~Notifier() = default;

void Notifier::requestPermission() {}

bool Notifier::isAvailable() const {
    if (!m_connected) {
        return false;
    }
    // A question to the bus daemon, a process of its own: safe to wait for.
    const QDBusConnectionInterface* iface = QDBusConnection::sessionBus().interface();
    return iface && iface->isServiceRegistered(kService).value();
}

QString Notifier::channelKey(double frequency) {
    // Truncated to whole hertz; a value that does not fit a 64-bit integer keys as 0.
    const double whole = std::trunc(frequency);
    const long long hz =
        std::isfinite(whole) && std::abs(whole) < 9.0e18 ? static_cast<long long>(whole) : 0;
    return QStringLiteral("channel-") + QString::number(hz);
}

void Notifier::post(const QString& title, const QString& body, double frequency) {
    notify(channelKey(frequency), title, body, frequency);
}

void Notifier::notify(const QString& key, const QString& title, const QString& body,
                      std::optional<double> frequency) {
    if (!isAvailable()) {
        return;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const auto previous = m_idByKey.find(key);
    const uint replaces = previous == m_idByKey.end() ? 0U : previous->second;
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("sondrelix"));
    hints.insert(QStringLiteral("sound-name"), QStringLiteral("message-new-instant"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue<uchar>(1));
    const QStringList actions =
        frequency ? QStringList{QStringLiteral("default"), QStringLiteral("Listen")}
                  : QStringList{};
    // Servers may render a subset of HTML in the body: text from the log is shown as text.
    call << QCoreApplication::applicationName() << replaces << QString() << title
         << body.toHtmlEscaped() << actions << hints << int(-1);
    auto* watcher =
        new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, key, frequency](QDBusPendingCallWatcher* w) {
                w->deleteLater();
                const QDBusPendingReply<uint> reply = *w;
                if (reply.isError()) {
                    return;
                }
                const uint id = reply.value();
                if (const auto old = m_idByKey.find(key);
                    old != m_idByKey.end() && old->second != id) {
                    m_sentById.erase(old->second);
                }
                m_idByKey[key] = id;
                m_sentById[id] = Sent{key, frequency};
                Q_EMIT posted(key, id);
            });
}

void Notifier::onActionInvoked(uint id, const QString& actionKey) {
    const auto it = m_sentById.find(id);
    if (it == m_sentById.end() || actionKey != QStringLiteral("default")) {
        return;  // not one of ours, or not a click on the notification itself
    }
    if (!it->second.frequency) {
        return;
    }
    const double frequency = *it->second.frequency;
    QPointer<Notifier> self(this);
    QMetaObject::invokeMethod(
        this,
        [self, frequency] {
            if (self && self->onOpen) {
                self->onOpen(frequency);
            }
        },
        Qt::QueuedConnection);
}

void Notifier::onNotificationClosed(uint id, uint /*reason*/) {
    // The id stays in m_idByKey so the next alert of that channel still names it as replaced;
    // the click mapping goes, since a closed notification cannot be clicked.
    m_sentById.erase(id);
}

// SPDX-License-Identifier: MIT
#pragma once

// Desktop notifications over the freedesktop Notifications service (session D-Bus). Each key (for
// a channel alert "channel-<whole hertz>") keeps the server's id of its last notification, so a
// newer alert replaces the older one. A click (the "default" action) is accepted only for ids this
// object was given by the server; it reaches onOpen on the main thread when the notification
// carried a frequency. Every call to the server is asynchronous: the server may live on this very
// thread (tests) and a blocking call would never return.
//
// Without a session bus or without the service nothing is sent; the callers' own state (the
// activity log's last alert) is unaffected.

#include <functional>
#include <map>
#include <optional>

#include <QObject>
#include <QString>

class QDBusPendingCallWatcher;

class Notifier : public QObject {
    Q_OBJECT

public:
    explicit Notifier(QObject* parent = nullptr);
    ~Notifier() override;

    // Desktop notifications need no permission; kept for the callers' flow and counted for tests.
    virtual void requestPermission();

    // One channel notification: summary = title, body (markup escaped), replacing the previous
    // notification of the same channel.
    virtual void post(const QString& title, const QString& body, double frequency);

    // Any notification of the program; frequency absent: a click on it does nothing.
    virtual void notify(const QString& key, const QString& title, const QString& body,
                        std::optional<double> frequency);

    // What a click on a notification with a frequency does; runs on the main thread.
    std::function<void(double)> onOpen;

    // Whether notifications can be sent (a session bus with the service on it).
    bool isAvailable() const;

    // "channel-" and the frequency in whole hertz, fraction dropped.
    static QString channelKey(double frequency);

Q_SIGNALS:
    // The server accepted a notification and gave it this id (tests and diagnostics).
    void posted(const QString& key, uint serverId);

private Q_SLOTS:
    void onActionInvoked(uint id, const QString& actionKey);
    void onNotificationClosed(uint id, uint reason);

private:
    struct Sent {
        QString key;
        std::optional<double> frequency;
    };

    bool m_connected = false;
    std::map<QString, uint> m_idByKey;
    std::map<uint, Sent> m_sentById;
};

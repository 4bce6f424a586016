// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QThread>

namespace fakenotify {

// One Notify call as the desktop's notification daemon received it.
struct Received {
    QString app;
    uint replaces = 0;
    QString summary;
    QString body;
    QStringList actions;
};

// What a notification daemon offers on the session bus (org.freedesktop.Notifications), as far
// as a client can tell. Lives on a thread of its own with its own bus connection, so a client's
// calls cross the bus for real and a blocking call would not deadlock the test.
class NotificationServerThread : public QThread {
    Q_OBJECT

public:
    NotificationServerThread();
    ~NotificationServerThread() override;

    // Starts the thread and waits until the service is registered; false when it could not be.
    bool startAndRegister(int timeoutMs = 5000);
    std::vector<Received> received() const;

protected:
    void run() override;

private:
    friend class Server;
    mutable std::mutex m_mutex;
    std::vector<Received> m_received;
    std::atomic<int> m_ready{0};  // 1 registered, -1 failed
};

}  // namespace fakenotify

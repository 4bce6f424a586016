// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <optional>

#include <QObject>
#include <QTimer>
#include <QUrl>

#include "core/station/station_api.h"

// Sends a listener's tuning to the station once the changes pause: every change replaces the
// pending body (fixed when the change is made) and restarts the wait, so a burst of changes
// closer together than the delay makes one request with the last values. A request that fails
// (no answer, time-out, any status but 200) calls `onFailure` (the application's alert sound);
// nothing else happens. A request already under way is left to finish. Main thread only.
class RemoteTuner : public QObject {
    Q_OBJECT

public:
    RemoteTuner(QUrl base, QString token, std::chrono::milliseconds delay,
                std::chrono::milliseconds timeout, QObject* parent = nullptr);

    // Schedules `body`; none (values that cannot be sent) counts as a failed request at once.
    void schedule(std::optional<StationAPI::Json> body);

    std::function<void()> onFailure;

Q_SIGNALS:
    // A request left (tests and diagnostics).
    void sent(const QByteArray& body);

private:
    void send();

    QUrl m_base;
    QString m_token;
    std::chrono::milliseconds m_timeout;
    QTimer m_timer;
    std::optional<StationAPI::Json> m_pending;
};

// SPDX-License-Identifier: MIT
#include "core/station/remote_tuner.h"

RemoteTuner::RemoteTuner(QUrl base, QString token, std::chrono::milliseconds delay,
                         std::chrono::milliseconds timeout, QObject* parent)
    : QObject(parent), m_base(std::move(base)), m_token(std::move(token)), m_timeout(timeout) {
    m_timer.setSingleShot(true);
    m_timer.setInterval(delay);
    connect(&m_timer, &QTimer::timeout, this, &RemoteTuner::send);
}

void RemoteTuner::schedule(std::optional<StationAPI::Json> body) {
    m_timer.stop();
    m_pending.reset();
    if (!body) {
        if (onFailure) {
            onFailure();
        }
        return;
    }
    m_pending = std::move(body);
    m_timer.start();
}

void RemoteTuner::send() {
    if (!m_pending) {
        return;
    }
    const StationAPI::Json body = std::exchange(m_pending, std::nullopt).value();
    Q_EMIT sent(json_coding::dumpCompact(body));
    StationAPI::post(m_base, QStringLiteral("/api/remote/tune"), m_token, body,
                     static_cast<int>(m_timeout.count()), this,
                     [this](StationResult<StationAPI::Json> result) {
                         if (!result.ok() && onFailure) {
                             onFailure();
                         }
                     });
}

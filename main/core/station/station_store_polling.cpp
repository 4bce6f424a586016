// SPDX-License-Identifier: MIT
// Polling, alerts, the station's log and recordings, and listening.
#include <QTimer>

#include "core/common/number_text.h"
#include "core/platform/notifier.h"
#include "core/platform/preference_store.h"
#include "core/station/station_api.h"
#include "core/station/station_mode.h"
#include "core/station/station_store.h"

namespace {

// In hertz. listen() falls back on it when neither the caller nor the station's first on-air entry
// gives a frequency that can be tuned.
constexpr double kFallbackFrequency = 145'500'000.0;
// More new alerts than this at once become one summary notification.
constexpr size_t kMaxAlertNotifications = 3;

}  // namespace

// Later calls do nothing. Keys are read before the first refresh(), because that skips each
// station whose key is still waiting.
void StationStore::start() {
    if (m_started) {
        return;
    }
    m_started = true;
    readKeys();
    browse();
    m_poller.start();
    refresh();
    startDebugListen();
}

// The variable holds a frequency in megahertz. When it is unset or not a number, or no station is
// paired, nothing happens.
void StationStore::startDebugListen() {
    const QByteArray value = qgetenv("SONDRELIX_DEBUG_STATION_LISTEN");
    const auto megahertz = parseNumber(value.toStdString());
    if (value.isNull() || !megahertz || m_stations.isEmpty()) {
        return;
    }
    // Held by value because the list may change before the timer fires. listen() then looks the id
    // up again for the current address and key.
    const PairedStation first = m_stations.front();
    const double mhz = *megahertz;
    QTimer::singleShot(timing().debugListenDelay, this, [this, first, mhz] {
        // Both limits are exclusive: 100 becomes 100,000,000 Hz in wide FM, while 87, 108 and
        // 145.5 all give narrow FM.
        listen(first, mhz * 1e6, mhz > 87.0 && mhz < 108.0 ? DemodMode::wfm : DemodMode::nfm);
    });
}

void StationStore::refresh() {
    const auto now = std::chrono::steady_clock::now();
    // Decided once per refresh for all stations, and the very first refresh counts as due. With
    // the default timing and a refresh every 3 s, 18 s after the last round is too early and 21 s
    // is due. The steady clock keeps changes of the system time out of this.
    const bool alertsDue = !m_lastAlertPoll || now - *m_lastAlertPoll > timing().alertInterval;
    if (alertsDue) {
        m_lastAlertPoll = now;
    }
    // The loop runs over a copy, so a change to m_stations during the calls below cannot upset it.
    const QList<PairedStation> stations = m_stations;
    for (const PairedStation& station : stations) {
        if (m_refreshing.count(station.id) > 0) {
            continue;  // its previous poll is still under way
        }
        if (keyState(station.id) == KeyState::waiting) {
            continue;  // polled once its key is known: without it the station would refuse
        }
        // Marked before the request starts, because the callback is what takes the mark away
        // again.
        m_refreshing.insert(station.id);
        poll(station, alertsDue);
    }
}

// The station is captured as it was when asked, and the answer is checked against the list as it
// is on arrival. The mark in m_refreshing must be cleared on every path that doesn't poll again,
// or refresh() would skip this station from then on.
void StationStore::poll(const PairedStation& station, bool alertsDue) {
    StationAPI::get<StationLive>(station.base(), QStringLiteral("/api/live"), station.token,
                                 static_cast<int>(timing().liveTimeout.count()), this,
                                 [this, station, alertsDue](StationResult<StationLive> result) {
                                     // Empty when the station was forgotten meanwhile. The answer
                                     // is then not stored, but finished still runs.
                                     const auto listed = this->station(station.id);
                                     // Paired again while this poll was out: its answer was to the
                                     // old key and says nothing of the new one (a refusal would
                                     // read as a station that stopped answering). The station is
                                     // asked again at once, with the key it has now.
                                     if (listed && listed->token != station.token) {
                                         poll(*listed, alertsDue);  // still counted as in flight
                                         return;
                                     }
                                     // Both this and noteRefusal() read the result before its
                                     // value is moved into m_live.
                                     const bool ok = result.ok();
                                     noteRefusal(station, result);
                                     if (listed) {
                                         if (ok) {
                                             // Only a good answer replaces the live data. After a
                                             // failed poll the last known data stays and just the
                                             // reachable flag turns false.
                                             m_live[station.id] = std::move(result.value());
                                             Q_EMIT liveChanged();
                                             // The station answered at its present address, so a
                                             // suggested other one is no longer needed.
                                             if (m_suggestions.erase(station.id) > 0) {
                                                 Q_EMIT suggestedAddressesChanged();
                                             }
                                         }
                                         m_reachable[station.id] = ok;
                                         Q_EMIT reachableChanged();
                                     }
                                     // In a round with alerts this waits for the alert request
                                     // too, so the station counts as in flight until both are
                                     // done. The id is copied because the lambda may outlive this
                                     // callback.
                                     auto finished = [this, id = station.id, ok] {
                                         m_refreshing.erase(id);
                                         Q_EMIT polled(id, ok);
                                     };
                                     if (alertsDue && ok && listed) {
                                         loadAlerts(station, finished);
                                     } else {
                                         finished();
                                     }
                                 });
}

void StationStore::noteRefusal(const PairedStation& asked,
                               const StationResult<StationLive>& result) {
    const auto listed = station(asked.id);
    if (!listed) {
        return;
    }
    // Success is given status 0, which matches neither refusal code. 401 and 403 are the HTTP
    // answers for missing or insufficient authorization.
    const int status = result.ok() ? 0 : result.failure().status;
    const bool refused = status == 401 || status == 403;
    const auto it = m_refusals.find(asked.id);
    if (refused) {
        // A station that keeps refusing with the same message is reported once, not at each poll.
        if (it != m_refusals.end() && it->second == result.failure().message) {
            return;
        }
        m_refusals[asked.id] = result.failure().message;
    } else {
        // A transport failure says nothing about the key either way.
        if (it == m_refusals.end()
            || (!result.ok() && result.failure().kind == StationFailure::Kind::Transport)) {
            return;
        }
        // Reached after a success, or after a failure that is neither a refusal nor a transport
        // problem.
        m_refusals.erase(it);
    }
    Q_EMIT refusalsChanged();
}

void StationStore::loadAlerts(const PairedStation& station, std::function<void()> done) {
    StationAPI::get<StationAlerts>(station.base(), QStringLiteral("/api/alerts"), station.token,
                                   static_cast<int>(timing().requestTimeout.count()), this,
                                   [this, station, asked = ++m_alertFetches[station.id].asked,
                                    done = std::move(done)](StationResult<StationAlerts> result) {
                                       // Requests are numbered per station, and an answer counts
                                       // only if it is newer than the last one taken. If request 2
                                       // answers before request 1, taken becomes 2 and the late
                                       // answer is dropped, so older alerts cannot replace newer
                                       // ones.
                                       std::uint64_t& taken = m_alertFetches[station.id].taken;
                                       if (result.ok() && asked > taken) {
                                           taken = asked;
                                           takeAlerts(station, std::move(result.value().alerts));
                                       }
                                       // Runs after a failure or a dropped answer as well, since
                                       // poll() relies on it to clear the in-flight mark.
                                       if (done) {
                                           done();
                                       }
                                   });
}

void StationStore::takeAlerts(const PairedStation& station, std::vector<StationAlert> alerts) {
    // The first entry is taken as the newest, so the list has to arrive newest first. The time is
    // read here because the list is moved away further down.
    const double newest = alerts.empty() ? 0.0 : alerts.front().t;
    const auto marker = m_alertsSeen.find(station.id);
    bool advance = false;
    if (marker != m_alertsSeen.end()) {
        if (m_notify) {
            std::vector<StationAlert> fresh;
            for (const StationAlert& alert : alerts) {
                // With the marker at 100, alerts at 120, 110 and 100 give two fresh ones, and the
                // marker then moves to 120.
                if (alert.t > marker->second) {
                    fresh.push_back(alert);
                }
            }
            notifyAlerts(station, fresh);
        }
        // The marker advances even when notifications are off, so alerts that arrived then are not
        // announced once they are switched on.
        advance = newest > marker->second;
    } else {
        // The first fetch only remembers where the station stands.
        advance = !alerts.empty() && newest > 0.0;
    }
    m_alerts[station.id] = std::move(alerts);
    Q_EMIT alertsChanged();
    if (advance) {
        m_alertsSeen[station.id] = newest;
        json_coding::Json markers = json_coding::Json::object();
        // The preference holds the markers of all stations in one object, so the whole map is
        // written each time one moves.
        for (const auto& [id, seen] : m_alertsSeen) {
            markers[id.toStdString()] = seen;
        }
        preferences().setValue("stations.alertsSeen", markers);
    }
}

void StationStore::notifyAlerts(const PairedStation& station,
                                const std::vector<StationAlert>& fresh) {
    // The name shown is the one used here now, not the one at the time of the request.
    const QString name = this->station(station.id).value_or(station).name;
    // The station id keeps equal alert ids from two stations apart.
    const QString prefix = QStringLiteral("station-") + station.id + QLatin1Char('-');
    for (size_t i = 0; i < fresh.size() && i < kMaxAlertNotifications; ++i) {
        const StationAlert& alert = fresh[i];
        m_notifier->notify(prefix + alert.id(), alert.title, name + QLatin1Char('\n') + alert.body,
                           std::nullopt);
    }
    // Five fresh alerts give three single notifications and "2 more alerts from" the station; four
    // give "1 more alert from" it.
    if (fresh.size() > kMaxAlertNotifications) {
        const size_t more = fresh.size() - kMaxAlertNotifications;
        m_notifier->notify(prefix + QStringLiteral("more"),
                           QString::number(more)
                               + (more == 1 ? QStringLiteral(" more alert from ")
                                            : QStringLiteral(" more alerts from "))
                               + name,
                           QString(), std::nullopt);
    }
}

void StationStore::history(const PairedStation& station, QObject* context,
                           std::function<void(StationResult<StationHistory>)> done) {
    // The caller's context goes straight to the request instead of the store's, and nothing is
    // kept here.
    StationAPI::get<StationHistory>(station.base(), QStringLiteral("/api/history"), station.token,
                                    static_cast<int>(timing().longTimeout.count()), context,
                                    std::move(done));
}

void StationStore::clips(const PairedStation& station, const QString& query, QObject* context,
                         std::function<void(StationResult<StationClips>)> done) {
    StationAPI::get<StationClips>(station.base(), StationAPI::clipsPath(query), station.token,
                                  static_cast<int>(timing().longTimeout.count()), context,
                                  std::move(done));
}

QUrl StationStore::clipURL(const PairedStation& station, const StationClips::Clip& clip) const {
    return StationAPI::clipUrl(station.base(), clip.file);
}

void StationStore::setStarred(const PairedStation& station, double frequency, bool starred,
                              std::function<void()> done) {
    const StationAPI::Json body = {
        {"freq",    json_coding::number(frequency)},
        {"starred", starred ? 1 : 0               },
    };
    StationAPI::post(station.base(), QStringLiteral("/api/channel"), station.token, body,
                     static_cast<int>(timing().requestTimeout.count()), this,
                     [done = std::move(done)](const StationResult<StationAPI::Json>&) {
                         // Called whether or not the station accepted the change, and without the
                         // outcome. The live data held here is not touched.
                         if (done) {
                             done();
                         }
                     });
}

void StationStore::listen(const PairedStation& given, std::optional<double> frequency,
                          std::optional<DemodMode> mode) {
    // The listed record carries the current address and key.
    const PairedStation station = this->station(given.id).value_or(given);
    // A running session with this station is retuned, not replaced. Without a frequency the call
    // leaves it as it is, even if a mode was given. A session that has ended falls through and is
    // started afresh.
    if (m_listener && m_listener->station().id == station.id && !m_listener->state().isEnded()) {
        if (frequency) {
            m_listener->tune(frequency, mode, std::nullopt);  // refuses what it cannot tune
        }
        return;
    }
    // A frequency no receiver tunes (a station's own on-air or panorama entry can hold one)
    // starts nothing and leaves the running session alone.
    if (frequency && !RemoteListener::canTune(*frequency)) {
        if (m_setup.listener.beep) {
            m_setup.listener.beep();
        }
        return;
    }
    // dropListener() emits nothing, so the signal below announces the swap from old to new as one
    // change.
    dropListener();
    const auto live = m_live.find(station.id);
    const StationLive::OnAir* first =
        live != m_live.end() && !live->second.onAir.empty() ? &live->second.onAir.front() : nullptr;
    if (first && !RemoteListener::canTune(first->freq)) {
        first = nullptr;
    }
    // The caller's choice comes first, then the station's first on-air entry, then the fallback.
    // With none of them known, the session starts at 145.5 MHz in narrow FM.
    const double hz = frequency.value_or(first ? first->freq : kFallbackFrequency);
    const DemodMode chosen =
        mode.value_or(first ? demodModeFromStationName(first->mode) : DemodMode(DemodMode::nfm));
    m_listener = new RemoteListener(station, hz, chosen, m_setup.listener);
    // Emitted before start(), so directly connected slots can attach to the new listener before it
    // begins.
    Q_EMIT listenerChanged();
    m_listener->start();
}

void StationStore::stopListening() {
    dropListener();
    Q_EMIT listenerChanged();
    refresh();
}

void StationStore::dropListener() {
    if (!m_listener) {
        return;
    }
    // The member is cleared before stop(), so code that runs as a result of stopping already finds
    // no listener.
    RemoteListener* old = std::exchange(m_listener, nullptr);
    old->stop();
    // Deletion waits for the event loop, because this call may have come from one of the
    // listener's own signals.
    old->deleteLater();
}

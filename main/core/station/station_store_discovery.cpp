// SPDX-License-Identifier: MIT
// Stations seen on the local network, and new addresses for paired stations.
//
// Anyone on the network can advertise a service carrying a paired station's id. Moving the
// station there on that word alone would send its key to whoever advertised, at the next poll.
// So a new address is only suggested, once the station's own hello answers there with its id,
// and the key goes there only when the user accepts the suggestion.
#include <algorithm>

#include "core/station/station_address.h"
#include "core/station/station_api.h"
#include "core/station/station_browser.h"
#include "core/station/station_hello.h"
#include "core/station/station_store.h"

namespace {

// Unicode code points of the canonically composed form: not locale-aware, upper case before
// lower case.
bool nameBefore(const StationStore::Found& a, const StationStore::Found& b) {
    const QList<uint> x = a.name.normalized(QString::NormalizationForm_C).toUcs4();
    const QList<uint> y = b.name.normalized(QString::NormalizationForm_C).toUcs4();
    return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end());
}

}  // namespace

void StationStore::browse() {
    if (!m_setup.discovery || m_browser) {
        return;
    }
    m_browser = new StationBrowser(timing().resolveLimit, this);
    connect(m_browser, &StationBrowser::servicesChanged, this,
            [this](const std::vector<StationBrowser::Service>& services) {
                QList<Found> found;
                for (const StationBrowser::Service& service : services) {
                    Found entry{service.name, service.name, {}, {}, {}, {}};
                    for (const Found& known : m_found) {
                        if (known.id == service.name) {
                            entry = known;
                        }
                    }
                    if (service.hasTxt) {
                        entry.stationID = service.stationID;
                        entry.version = service.version;
                    }
                    found.append(entry);
                }
                updateFound(found);
            });
    connect(m_browser, &StationBrowser::resolved, this,
            [this](const QString& name, const QString& host, qint64 port) {
                resolved(name, host, port);
            });
    m_browser->start();
}

void StationStore::updateFound(const QList<Found>& services) {
    QList<Found> list = services;
    std::stable_sort(list.begin(), list.end(), nameBefore);
    m_found = list;
    Q_EMIT foundChanged();
    for (const Found& entry : list) {
        if (!entry.host && m_browser) {
            m_browser->resolve(entry.id);
        }
    }
}

QList<StationStore::Found> StationStore::unpaired() const {
    QList<Found> out;
    for (const Found& entry : m_found) {
        if (!entry.stationID || !station(*entry.stationID)) {
            out.append(entry);
        }
    }
    return out;
}

void StationStore::resolved(const QString& name, const QString& host, std::int64_t port) {
    const auto entry =
        std::find_if(m_found.begin(), m_found.end(), [&](const Found& f) { return f.id == name; });
    if (entry == m_found.end()) {
        return;
    }
    entry->host = host;
    entry->port = port;
    const std::optional<QString> stationID = entry->stationID;
    Q_EMIT foundChanged();
    if (!stationID) {
        return;
    }
    const auto paired = station(*stationID);
    if (!paired) {
        return;
    }
    const auto answered = m_reachable.find(*stationID);
    if (answered != m_reachable.end() && answered->second) {
        return;  // a station that answers its polls is never moved
    }
    if (paired->host == host && paired->port == port) {
        return;
    }
    checkSuggestion(*stationID, host, port);
}

void StationStore::checkSuggestion(const QString& stationId, const QString& host,
                                   std::int64_t port) {
    const auto base = StationAddress::baseUrl(host, port);
    if (!base || m_checkingSuggestion.count(stationId) > 0) {
        return;
    }
    m_checkingSuggestion.insert(stationId);
    // Unauthenticated: the key stays where it is until the user accepts the new address.
    StationAPI::get<StationHello>(
        *base, QStringLiteral("/api/remote/hello"), std::nullopt,
        static_cast<int>(timing().requestTimeout.count()), this,
        [this, stationId, host, port](StationResult<StationHello> hello) {
            m_checkingSuggestion.erase(stationId);
            if (!hello.ok() || hello.value().id != stationId) {
                return;
            }
            const auto paired = station(stationId);
            const auto answered = m_reachable.find(stationId);
            if (!paired || (answered != m_reachable.end() && answered->second)
                || (paired->host == host && paired->port == port)) {
                return;
            }
            const Suggestion suggestion{host, port};
            const auto known = m_suggestions.find(stationId);
            if (known == m_suggestions.end() || !(known->second == suggestion)) {
                m_suggestions[stationId] = suggestion;
                Q_EMIT suggestedAddressesChanged();
            }
        });
}

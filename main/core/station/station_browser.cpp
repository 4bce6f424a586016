// SPDX-License-Identifier: MIT
#include "core/station/station_browser.h"

#include <QTcpSocket>
#include <QTimer>
#include <avahi-client/client.h>
#include <avahi-client/lookup.h>
#include <avahi-common/error.h>
#include <avahi-common/malloc.h>

namespace {

// Keeps a live list of the DNS-SD services of one type and, on request, finds out where one of
// them can be reached. Avahi's C callbacks come in through static functions that turn their
// arguments into Qt types and pass them to the StationBrowser given as userdata. Browse events
// fill m_entries by service name, while each lookup under way has its own record in m_resolving:
// first an Avahi resolver, then a TCP probe, both under one timer. However a lookup finishes, it
// is torn down in endResolution(), and changes to the list go out as a whole through announce().
const char* const kServiceType = "_sondrelix._tcp";

// None means the key is absent or unreadable, while an empty text means it is there without
// content: "id=abc" gives "abc" with size 3, and a bare "id" gives "".
std::optional<QString> txtValue(AvahiStringList* txt, const char* key) {
    AvahiStringList* item = avahi_string_list_find(txt, key);
    if (!item) {
        return std::nullopt;
    }
    char* k = nullptr;
    char* v = nullptr;
    size_t size = 0;
    if (avahi_string_list_get_pair(item, &k, &v, &size) < 0) {
        return std::nullopt;
    }
    std::optional<QString> value;
    // "key" without "=" has no value; it still counts as present with empty text.
    value = v ? QString::fromUtf8(v, static_cast<qsizetype>(size)) : QString();
    // Avahi allocated both strings for the caller. The QString above holds its own copy of the
    // bytes, so they can go now.
    avahi_free(k);
    avahi_free(v);
    return value;
}

}  // namespace

// Being nested gives these functions access to the browser's private handlers. Avahi takes plain C
// function pointers, hence static functions with the object travelling in userdata.
struct StationBrowser::Callbacks {
    static void client(AvahiClient* c, AvahiClientState state, void* userdata) {
        static_cast<StationBrowser*>(userdata)->clientState(c, state);
    }
    static void browse(AvahiServiceBrowser*, AvahiIfIndex interface, AvahiProtocol protocol,
                       AvahiBrowserEvent event, const char* name, const char*, const char* domain,
                       AvahiLookupResultFlags, void* userdata) {
        static_cast<StationBrowser*>(userdata)->browseEvent(
            interface, protocol, event, name ? QString::fromUtf8(name) : QString(),
            domain ? QString::fromUtf8(domain) : QString());
    }
    static void resolve(AvahiServiceResolver* resolver, AvahiIfIndex, AvahiProtocol,
                        AvahiResolverEvent event, const char* name, const char*, const char*,
                        const char*, const AvahiAddress* address, uint16_t port,
                        AvahiStringList* txt, AvahiLookupResultFlags, void* userdata) {
        // Stays empty unless an address was found; resolveEvent() treats an empty host as a failed
        // lookup.
        QString host;
        if (event == AVAHI_RESOLVER_FOUND && address) {
            char text[AVAHI_ADDRESS_STR_MAX] = {};
            avahi_address_snprint(text, sizeof text, address);
            host = QString::fromLatin1(text);
            // An interface scope ("%eth0") is no part of the address.
            host = host.left(host.indexOf(QLatin1Char('%')) < 0 ? host.size()
                                                                : host.indexOf(QLatin1Char('%')));
        }
        static_cast<StationBrowser*>(userdata)->resolveEvent(
            resolver, event == AVAHI_RESOLVER_FOUND, name ? QString::fromUtf8(name) : QString(),
            host, port, txtValue(txt, "id"), txtValue(txt, "ver"));
    }
};

StationBrowser::StationBrowser(std::chrono::milliseconds resolveLimit, QObject* parent)
    : QObject(parent), m_resolveLimit(resolveLimit) {}

// The browser and resolvers belong to the client and are freed with it, so they must be released
// before the client; afterwards their pointers would dangle.
StationBrowser::~StationBrowser() {
    dropBrowsing();
    if (m_client) {
        avahi_client_free(m_client);
    }
}

bool StationBrowser::start() {
    if (m_client) {
        return true;
    }
    int error = 0;
    // NO_FAIL: without a daemon the client waits for one instead of failing.
    m_client =
        avahi_client_new(m_poll.api(), AVAHI_CLIENT_NO_FAIL, &Callbacks::client, this, &error);
    return m_client != nullptr;
}

// Works with the client passed in, not m_client: Avahi can call this from inside
// avahi_client_new(), before start() has stored the result. The m_browser check keeps a repeated
// running state from starting a second browser.
void StationBrowser::clientState(AvahiClient* client, int state) {
    if (state == AVAHI_CLIENT_S_RUNNING) {
        if (!m_browser) {
            m_browser = avahi_service_browser_new(
                client, AVAHI_IF_UNSPEC, AVAHI_PROTO_UNSPEC, kServiceType, nullptr,
                static_cast<AvahiLookupFlags>(0), &Callbacks::browse, this);
        }
    } else if (state == AVAHI_CLIENT_CONNECTING || state == AVAHI_CLIENT_FAILURE) {
        // The daemon went away: what it told us no longer holds.
        dropBrowsing();
        if (!m_entries.empty()) {
            m_entries.clear();
            announce();
        }
    }
}

void StationBrowser::dropBrowsing() {
    // Each call erases the entry it is given, so the loop starts again from begin() and ends when
    // the map is empty.
    while (!m_resolving.empty()) {
        endResolution(m_resolving.begin()->first);
    }
    if (m_browser) {
        avahi_service_browser_free(m_browser);
        m_browser = nullptr;
    }
}

// One service can be seen several times, once per interface, protocol and domain. Seen on
// interface 2 over both IPv4 and IPv6, it has two presences but is announced once, and it leaves
// the list only when both are removed.
void StationBrowser::browseEvent(int interface, int protocol, int event, const QString& name,
                                 const QString& domain) {
    const Presence presence{interface, protocol, domain};
    if (event == AVAHI_BROWSER_NEW) {
        Entry& entry = m_entries[name];
        entry.service.name = name;
        // Must be read before the insert below, after which the set is never empty.
        const bool added = entry.presences.empty();
        entry.presences.insert(presence);
        if (added) {
            announce();
        }
    } else if (event == AVAHI_BROWSER_REMOVE) {
        const auto it = m_entries.find(name);
        if (it == m_entries.end()) {
            return;
        }
        it->second.presences.erase(presence);
        if (it->second.presences.empty()) {
            m_entries.erase(it);
            announce();
        }
    }
}

void StationBrowser::resolve(const QString& name) {
    const auto entry = m_entries.find(name);
    if (!m_client || entry == m_entries.end() || entry->second.presences.empty()
        || m_resolving.count(name) > 0) {
        return;
    }
    // The set is ordered by interface, then protocol, then domain, so with presences on interfaces
    // 2 and 3 the lookup goes through 2.
    const Presence& where = *entry->second.presences.begin();
    const QByteArray utf8 = name.toUtf8();
    const QByteArray domain = where.domain.toUtf8();
    Resolution resolution;
    // IPv4 addresses only; the TXT record comes with the answer.
    resolution.resolver = avahi_service_resolver_new(
        m_client, where.interface, where.protocol, utf8.constData(), kServiceType,
        domain.isEmpty() ? nullptr : domain.constData(), AVAHI_PROTO_INET,
        static_cast<AvahiLookupFlags>(0), &Callbacks::resolve, this);
    if (!resolution.resolver) {
        return;
    }
    // One timer covers both the Avahi lookup and the TCP probe; it is not restarted between them.
    resolution.limit = new QTimer(this);
    resolution.limit->setSingleShot(true);
    connect(resolution.limit, &QTimer::timeout, this, [this, name] { endResolution(name); });
    resolution.limit->start(m_resolveLimit);
    m_resolving[name] = resolution;
}

void StationBrowser::resolveEvent(AvahiServiceResolver* resolver, bool found, const QString& name,
                                  const QString& host, uint16_t port,
                                  std::optional<QString> stationID,
                                  std::optional<QString> version) {
    const auto it = m_resolving.find(name);
    // An event counts only for the resolver now recorded under this name; one from a lookup that
    // has ended or been replaced is dropped.
    if (it == m_resolving.end() || it->second.resolver != resolver) {
        return;
    }
    // The first answer is enough. Clearing the pointer keeps endResolution() from freeing the
    // resolver a second time.
    avahi_service_resolver_free(resolver);
    it->second.resolver = nullptr;
    if (!found || host.isEmpty()) {
        endResolution(name);
        return;
    }
    // The service may have been withdrawn while its lookup ran; then there is no entry to update,
    // but the probe still goes ahead.
    if (const auto entry = m_entries.find(name); entry != m_entries.end()) {
        Service& service = entry->second.service;
        service.hasTxt = true;
        service.stationID = std::move(stationID);
        service.version = std::move(version);
        announce();
    }
    // The address counts only when the service answers there.
    auto* socket = new QTcpSocket(this);
    it->second.socket = socket;
    connect(socket, &QTcpSocket::connected, this, [this, name, host, port, socket] {
        // The connection only proves that the address answers, so it is closed at once. The lookup
        // ends after the signal, so a directly connected slot still sees isResolving(name) as
        // true.
        socket->abort();
        Q_EMIT resolved(name, host, port);
        endResolution(name);
    });
    connect(socket, &QTcpSocket::errorOccurred, this, [this, name] { endResolution(name); });
    socket->connectToHost(host, port);
}

void StationBrowser::endResolution(const QString& name) {
    const auto it = m_resolving.find(name);
    if (it == m_resolving.end()) {
        return;
    }
    // Copied out before the erase. `name` may refer to the key inside the map, as it does when
    // dropBrowsing() calls, so it must not be used once the entry is gone.
    Resolution resolution = it->second;
    m_resolving.erase(it);
    if (resolution.resolver) {
        avahi_service_resolver_free(resolution.resolver);
    }
    if (resolution.socket) {
        // Disconnected first so that aborting cannot call back into this object. Deletion is
        // deferred because this may be running inside the socket's own signal; the same goes for
        // the timer below.
        resolution.socket->disconnect(this);
        resolution.socket->abort();
        resolution.socket->deleteLater();
    }
    if (resolution.limit) {
        resolution.limit->stop();
        resolution.limit->deleteLater();
    }
}

std::vector<StationBrowser::Service> StationBrowser::services() const {
    std::vector<Service> out;
    out.reserve(m_entries.size());
    for (const auto& [name, entry] : m_entries) {
        out.push_back(entry.service);
    }
    return out;
}

void StationBrowser::announce() {
    Q_EMIT servicesChanged(services());
}

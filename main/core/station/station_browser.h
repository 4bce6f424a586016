// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <vector>

#include <QObject>
#include <QString>

#include "core/station/avahi_qt_poll.h"

struct AvahiClient;
struct AvahiServiceBrowser;
struct AvahiServiceResolver;
class QTcpSocket;
class QTimer;

// Stations advertised on the local network: DNS-SD services "_sondrelix._tcp" seen through the
// Avahi daemon. The browser keeps the current set of services by instance name; resolving one
// (on request) learns its TXT record ("id", "ver") and its IPv4 address and port, and the
// address is reported only once a TCP connection to it succeeds, all within the resolve limit.
// Without the daemon nothing is found; the browser connects when the daemon appears.
//
// Main thread (callbacks arrive on its event loop).
class StationBrowser : public QObject {
    Q_OBJECT

public:
    struct Service {
        QString name;
        bool hasTxt = false;  // the TXT record has been read (it comes with a resolution)
        std::optional<QString> stationID;
        std::optional<QString> version;
    };

    explicit StationBrowser(std::chrono::milliseconds resolveLimit, QObject* parent = nullptr);
    ~StationBrowser() override;

    // Connects to the daemon and browses. False when the Avahi client cannot be made at all.
    bool start();
    // Learns the service's TXT record and address; does nothing while one is under way.
    void resolve(const QString& name);
    bool isResolving(const QString& name) const { return m_resolving.count(name) > 0; }

    std::vector<Service> services() const;

Q_SIGNALS:
    // The set of services or what is known of one changed; carries the whole current set.
    void servicesChanged(const std::vector<StationBrowser::Service>& services);
    // The service answered a connection at this address.
    void resolved(const QString& name, const QString& host, qint64 port);

private:
    struct Presence {
        int interface;
        int protocol;
        QString domain;
        auto key() const { return std::tie(interface, protocol, domain); }
        friend bool operator<(const Presence& a, const Presence& b) { return a.key() < b.key(); }
    };
    struct Entry {
        Service service;
        std::set<Presence> presences;
    };
    struct Resolution {
        AvahiServiceResolver* resolver = nullptr;
        QTcpSocket* socket = nullptr;
        QTimer* limit = nullptr;
    };

    struct Callbacks;  // Avahi's C callbacks, with its exact signatures

    void clientState(AvahiClient* client, int state);
    void browseEvent(int interface, int protocol, int event, const QString& name,
                     const QString& domain);
    void resolveEvent(AvahiServiceResolver* resolver, bool found, const QString& name,
                      const QString& host, uint16_t port, std::optional<QString> stationID,
                      std::optional<QString> version);
    void endResolution(const QString& name);
    void dropBrowsing();
    void announce();

    std::chrono::milliseconds m_resolveLimit;
    AvahiQtPoll m_poll;
    AvahiClient* m_client = nullptr;
    AvahiServiceBrowser* m_browser = nullptr;
    std::map<QString, Entry> m_entries;
    std::map<QString, Resolution> m_resolving;
};

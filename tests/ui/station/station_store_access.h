// SPDX-License-Identifier: MIT
#pragma once

#include "core/station/station_store.h"

// Discovery's results handed to a store as if the network had answered: the found services,
// and a new address confirmed for a paired station.
class StationStoreTestAccess {
public:
    static void found(StationStore& store, const QList<StationStore::Found>& services) {
        store.updateFound(services);
    }
    static void suggest(StationStore& store, const QString& stationId, const QString& host,
                        std::int64_t port) {
        store.m_suggestions[stationId] = StationStore::Suggestion{host, port};
        Q_EMIT store.suggestedAddressesChanged();
    }
};

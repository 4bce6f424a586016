// SPDX-License-Identifier: MIT
#pragma once

#include <QUrl>

#include "core/station/paired_station.h"
#include "fake_station.h"
#include "station_test_support.h"

namespace stationtest {

// Turns a FakeStation into what the tests need: its base URL, a filled PairedStation and a wait on
// its request log. The record is put together from the fake's identity and port without a pairing
// request.
inline QUrl base(const fakestation::FakeStation& station) {
    return QUrl(QString::fromStdString(station.baseText()));
}

inline PairedStation paired(const fakestation::FakeStation& station) {
    PairedStation s;
    s.id = QString::fromStdString(station.identity().id);
    s.name = QString::fromStdString(station.identity().name);
    s.host = QStringLiteral("127.0.0.1");
    s.port = station.port();
    s.token = QString::fromStdString(station.identity().token);
    s.added = QDateTime(QDate(2024, 5, 1), QTime(10, 20, 30), Qt::UTC);
    return s;
}

// Runs the event loop until the station has logged `count` requests for the endpoint.
inline bool waitForRequests(const fakestation::FakeStation& station, const std::string& method,
                            const std::string& path, size_t count = 1, int ms = 5000) {
    // Requests already in the log count too, so a second wait needs a higher count.
    return waitFor([&] { return station.requests(method, path).size() >= count; }, ms);
}

}  // namespace stationtest

// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <optional>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QUrl>

#include "core/station/paired_station.h"
#include "core/station/station_failure.h"
#include "core/station/station_timing.h"

namespace stationtest {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "station-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return instance ? *instance : *QCoreApplication::instance();
}

// The client's intervals ten times shorter, so polls and reconnections take milliseconds, but its
// request time-outs as they are: on a busy machine an answer can take longer than a tenth of
// them, and a slow answer must not pass for a station that does not answer.
inline StationTiming quickTiming() {
    StationTiming timing = StationTiming().scaled(0.1);
    const StationTiming real;
    timing.liveTimeout = real.liveTimeout;
    timing.requestTimeout = real.requestTimeout;
    timing.longTimeout = real.longTimeout;
    return timing;
}

// Runs the event loop until `pred` holds or `ms` pass; returns the last value of `pred`.
template <typename Pred>
bool waitFor(Pred pred, int ms = 5000) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
    return pred();
}

// Lets the event loop run for `ms`.
inline void spin(int ms) {
    waitFor([] { return false; }, ms);
}

// Waits for a callback-style call: `start(done)` where done receives a StationResult<T>.
template <typename T, typename Start>
StationResult<T> await(Start start, int ms = 10000) {
    std::optional<StationResult<T>> result;
    start([&](StationResult<T> r) { result.emplace(std::move(r)); });
    waitFor([&] { return result.has_value(); }, ms);
    if (!result) {
        return StationFailure{StationFailure::Kind::Transport, QStringLiteral("test gave up")};
    }
    return std::move(*result);
}

}  // namespace stationtest

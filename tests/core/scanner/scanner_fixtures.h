// SPDX-License-Identifier: MIT
#pragma once

// Small helpers shared by the scanner model tests: fixed points in time, a fake clock and a
// predictable id source.

#include <memory>

#include <QCoreApplication>
#include <QUuid>

#include "core/scanner/scan_time.h"
#include "core/scanner/transmitter_book.h"

namespace scannertest {

// A QCoreApplication for the tests that need an event loop or QObject plumbing.
inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "scanner-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return instance ? *instance : *QCoreApplication::instance();
}

inline Timestamp at(const char* iso) {
    return *fromIso8601(iso);
}

// A clock the test moves by hand; copies share the time.
struct FakeClock {
    std::shared_ptr<Timestamp> now = std::make_shared<Timestamp>(at("2026-03-02T10:00:00Z"));
    WallClock clock() const {
        auto n = now;
        return [n] { return *n; };
    }
    void advance(double s) { *now = addSeconds(*now, s); }
    void set(Timestamp t) { *now = t; }
};

// UUIDs 00000000-0000-0000-0000-000000000001, ...2, ... in order of creation.
inline IdSource countingIds() {
    auto n = std::make_shared<quint64>(0);
    return [n] {
        ++*n;
        return QUuid(0, 0, 0, 0, 0, static_cast<uchar>(*n >> 40), static_cast<uchar>(*n >> 32),
                     static_cast<uchar>(*n >> 24), static_cast<uchar>(*n >> 16),
                     static_cast<uchar>(*n >> 8), static_cast<uchar>(*n));
    };
}

}  // namespace scannertest

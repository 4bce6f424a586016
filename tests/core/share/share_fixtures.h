// SPDX-License-Identifier: MIT
#pragma once

// Small activity logs for the map contribution tests, built as plain maps so every number is
// chosen by the test.

#include <map>
#include <vector>

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include "core/common/atomic_file.h"
#include "core/platform/notifier.h"
#include "core/scanner/activity_file.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/activity_records.h"
#include "core/scanner/transmitter_book.h"
#include "core/share/spectrum_export.h"
#include "scoped_env.h"

namespace sharetest {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "share-test";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance =
        QCoreApplication::instance() ? nullptr : new QCoreApplication(argc, argv);
    return instance ? *instance : *QCoreApplication::instance();
}

inline std::vector<double> week(std::map<int, double> seconds = {}) {
    std::vector<double> w(168, 0.0);
    for (auto [slot, value] : seconds) {
        w[slot] = value;
    }
    return w;
}

// An activity log held as plain maps; source() views it.
struct Log {
    std::map<double, ChannelActivity> channels;
    std::map<QString, BandActivity> bands;
    std::map<double, ActivityStation> stations;
    TransmitterBook transmitters;

    SummarySource source() const { return SummarySource{channels, bands, stations, transmitters}; }

    void band(const QString& id, std::vector<double> observed, std::vector<double> busy) {
        bands[id] = BandActivity{id, std::move(observed), std::move(busy)};
    }
    ChannelActivity& channel(double frequency, const QString& band, std::int64_t count,
                             std::vector<double> onAir, Timestamp firstHeard,
                             DemodMode mode = DemodMode::nfm) {
        ChannelActivity c;
        c.frequency = frequency;
        c.presetID = band;
        c.mode = mode;
        c.onAir = std::move(onAir);
        c.count = count;
        c.firstHeard = firstHeard;
        c.lastHeard = firstHeard;
        return channels[frequency] = std::move(c);
    }
};

}  // namespace sharetest

namespace sharetest {

// Runs the event loop until `done` holds or about ten seconds have passed; returns `done()`.
template <typename Condition>
bool runUntil(Condition done) {
    for (int i = 0; i < 2000 && !done(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    return done();
}

// Runs the event loop for a while, for whatever might still arrive.
inline void runFor(int ms) {
    for (int i = 0; i < ms / 5; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
}

}  // namespace sharetest

namespace sharetest {

// A plain log written to activity.json and opened as the application's ActivityLog.
class ActivityLogFile {
public:
    explicit ActivityLogFile(const Log& plain) {
        ActivityStored stored{plain.channels, plain.bands, plain.stations, std::nullopt,
                              plain.transmitters};
        const QString path = QString::fromStdString(m_dir.file("activity.json"));
        writeFileAtomically(path, encodeActivity(stored).value_or(QByteArray()));
        ActivityEnvironment env;
        env.zone = QTimeZone(0);
        m_log = std::make_unique<ActivityLog>(path, env);
    }
    const ActivityLog& log() const { return *m_log; }

private:
    testsupport::TempDir m_dir;
    std::unique_ptr<ActivityLog> m_log;
};

}  // namespace sharetest

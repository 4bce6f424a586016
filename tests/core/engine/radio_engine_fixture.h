// SPDX-License-Identifier: MIT
// Shared pieces of the radio engine tests: the application object, waiting on the main thread's
// queued tasks, and a broadcast station for the emulated receiver's antenna.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include "msi_emulator.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace enginetest {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "radio_engine_itest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the main thread's queued tasks until `done` holds. The limit only keeps a broken build from
// hanging; it is not a measurement.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 8000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// A stereo broadcast with RDS around `centreHz`, as the receiver's antenna would see it.
inline std::shared_ptr<msiemu::SignalSource> broadcast(double centreHz, const std::string& ps,
                                                       double levelDb) {
    sig::WfmProgram program;
    program.left = sig::tone(1000.0, 0.8);
    program.right = sig::tone(1000.0, 0.8);
    program.rds = true;
    program.station.ps = ps;
    sig::Clock clock;
    clock.rate_hz = 480'000.0;
    auto source = std::make_shared<sig::WfmSource>(clock, 0.0, 1.0, program);
    return msiemu::makeStreamSource(
        centreHz, clock.rate_hz, [source](float* iq, size_t pairs) { source->generate(iq, pairs); },
        levelDb);
}

}  // namespace enginetest

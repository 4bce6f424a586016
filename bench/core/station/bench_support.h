// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>

#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/station/remote_listener.h"

namespace stationbench {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "station-bench";
    static char* argv[] = {name, nullptr};
    static QCoreApplication* instance = new QCoreApplication(argc, argv);
    return *instance;
}

template <typename Pred>
bool waitFor(Pred pred, int ms) {
    QElapsedTimer t;
    t.start();
    while (!pred() && t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
    return pred();
}

inline void spin(int ms) {
    waitFor([] { return false; }, ms);
}

// Runs the event loop as the application would (no polling of our own) for `ms`.
inline void runEventLoop(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU time of the whole process (every thread), seconds.
inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
           + static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// CPU seconds of each thread of this process, by thread name (threads sharing a name add up).
inline std::map<std::string, double> threadCpuSeconds() {
    std::map<std::string, double> out;
    const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        std::ifstream stat(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields after the closing parenthesis of the name: state is field 3, utime 14, stime 15.
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        double utime = 0, stime = 0;
        for (int i = 3; i <= 15 && rest >> field; ++i) {
            if (i == 14) {
                utime = std::stod(field);
            } else if (i == 15) {
                stime = std::stod(field);
            }
        }
        out[name] += (utime + stime) / tick;
    }
    return out;
}

inline double percentile(std::vector<double> values, double p) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const auto at = static_cast<size_t>(p * static_cast<double>(values.size() - 1));
    return values[at];
}

// A listener of the station at 127.0.0.1:port (key "tok-3f9a"), at 145.5 MHz narrow FM, with a
// silent device that the bench pulls itself, its preferences and recordings in a folder of its
// own. Not started.
struct BenchListener {
    explicit BenchListener(int port) {
        const PairedStation station{QStringLiteral("station-7"), QStringLiteral("Bench"),
                                    QStringLiteral("127.0.0.1"), port,
                                    QStringLiteral("tok-3f9a"),  QDateTime::currentDateTimeUtc()};
        RemoteListener::Setup setup;
        setup.preferences = &preferences;
        setup.recordingsFolder = folder.path();
        setup.audioBackend = [this] {
            auto backend = std::make_unique<NullAudioBackend>();
            device = backend.get();
            return backend;
        };
        listener = std::make_unique<RemoteListener>(station, 145'500'000.0, DemodMode::nfm, setup);
    }

    QTemporaryDir folder;
    PreferenceStore preferences{folder.filePath(QStringLiteral("preferences.json"))};
    NullAudioBackend* device = nullptr;
    std::unique_ptr<RemoteListener> listener;
};

}  // namespace stationbench

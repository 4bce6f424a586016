// SPDX-License-Identifier: MIT
// The program as a user meets it, on the emulated receiver with the demo scene and fresh folders:
//   BM_LaunchToFirstPaint  process start to the first painted window (goal: median <= 0.8 s,
//                          the counter median_ms; cpu_ms is the CPU time the process spent by
//                          then, all threads, which a loaded machine inflates far less);
//   BM_IdleLoad            CPU time of the process with the window shown and nothing playing,
//                          as a share of one core (goal: < 1 %).
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <unistd.h>

namespace {

QProcessEnvironment programEnvironment(const QString& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* sub : {"/config", "/data", "/Music", "/runtime"}) {
        QDir().mkpath(home + QLatin1String(sub));
    }
    QFile::setPermissions(home + QStringLiteral("/runtime"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home + QStringLiteral("/config"));
    env.insert(QStringLiteral("XDG_DATA_HOME"), home + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_MUSIC_DIR"), home + QStringLiteral("/Music"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home + QStringLiteral("/runtime"));
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("LD_LIBRARY_PATH"), QStringLiteral(SONDRELIX_EMULATOR_LIB));
    env.insert(QStringLiteral("SONDRELIX_EMULATOR_SCENE"),
               QStringLiteral(SONDRELIX_SCENES_DIR "/demo.scene"));
    env.insert(QStringLiteral("SONDRELIX_DEBUG_FIRST_PAINT"), QString());
    return env;
}

// Starts the program and waits for its first paint; false when it never came.
bool launch(QProcess& process, const QString& home) {
    process.setProcessEnvironment(programEnvironment(home));
    process.setProgram(QStringLiteral(SONDRELIX_PROGRAM));
    process.start();
    QByteArray out;
    while (process.waitForReadyRead(10'000)) {
        out += process.readAllStandardOutput();
        if (out.contains("first paint")) {
            return true;
        }
    }
    return false;
}

void quit(QProcess& process) {
    process.terminate();
    if (!process.waitForFinished(10'000)) {
        process.kill();
        process.waitForFinished();
    }
}

// utime + stime of a process, in clock ticks.
long cpuTicks(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(text.substr(close + 2));
    std::string skip;
    for (int i = 0; i < 11; ++i) {
        fields >> skip;  // state … cmajflt
    }
    long utime = 0;
    long stime = 0;
    fields >> utime >> stime;
    return utime + stime;
}

double median(std::vector<double> values) {
    if (values.empty()) {
        return 0.0;
    }
    std::sort(values.begin(), values.end());
    const size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : 0.5 * (values[mid - 1] + values[mid]);
}

void BM_LaunchToFirstPaint(benchmark::State& state) {
    std::vector<double> seconds;
    std::vector<double> cpu;
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir home;
        QProcess process;
        state.ResumeTiming();
        QElapsedTimer clock;
        clock.start();
        const bool painted = launch(process, home.path());
        const double elapsed = double(clock.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        const long ticks = painted ? cpuTicks(process.processId()) : -1;
        quit(process);
        state.ResumeTiming();
        if (!painted) {
            state.SkipWithError("the program did not paint a window");
            break;
        }
        state.SetIterationTime(elapsed);
        seconds.push_back(elapsed);
        if (ticks >= 0) {
            cpu.push_back(double(ticks) / double(sysconf(_SC_CLK_TCK)));
        }
    }
    state.counters["median_ms"] = 1000.0 * median(seconds);
    state.counters["cpu_ms"] = 1000.0 * median(cpu);
}
BENCHMARK(BM_LaunchToFirstPaint)
    ->UseManualTime()
    ->Iterations(7)
    ->Repetitions(1)
    ->Unit(benchmark::kMillisecond);

void BM_IdleLoad(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir home;
        QProcess process;
        if (!launch(process, home.path())) {
            state.SkipWithError("the program did not paint a window");
            break;
        }
        std::this_thread::sleep_for(std::chrono::seconds(3));  // start-up work settles
        const long before = cpuTicks(process.processId());
        std::this_thread::sleep_for(std::chrono::seconds(10));
        const long after = cpuTicks(process.processId());
        quit(process);
        const double cpuSeconds = double(after - before) / double(sysconf(_SC_CLK_TCK));
        state.counters["core_percent"] = 100.0 * cpuSeconds / 10.0;
    }
}
BENCHMARK(BM_IdleLoad)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();

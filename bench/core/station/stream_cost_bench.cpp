// SPDX-License-Identifier: MIT
// What listening costs this process: CPU time of every thread (network, stream thread, main
// thread, the device pulling audio) per second of stream, with the station running as a process
// of its own (sx-fake-station), so its work is not counted.
//   narrow: 20 spectra/s of 2,048 bins and 48 kHz audio;
//   wide_iq: the same plus a wide I/Q recording, 2.4 MS/s of 8-bit pairs (4.8 MB/s) to disk;
//            iq_backlog_s is how far the recording fell behind the wall clock.
#include <atomic>
#include <thread>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <pthread.h>

#include "bench_support.h"
#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/station/remote_listener.h"

namespace {

struct ExternalStation {
    QProcess process;
    int port = 0;

    bool start() {
        process.start(QStringLiteral(SX_FAKE_STATION),
                      {QStringLiteral("--port"), QStringLiteral("0")});
        QByteArray out;
        stationbench::waitFor(
            [&] {
                out += process.readAllStandardOutput();
                return out.contains("http://");
            },
            5000);
        const auto match = QRegularExpression(QStringLiteral("127\\.0\\.0\\.1:(\\d+)"))
                               .match(QString::fromLatin1(out));
        port = match.hasMatch() ? match.captured(1).toInt() : 0;
        return port > 0;
    }
    ~ExternalStation() {
        process.terminate();
        process.waitForFinished(3000);
    }
};

void measure(benchmark::State& state, bool wideIq) {
    stationbench::app();
    ExternalStation station;
    if (!station.start()) {
        state.SkipWithError("sx-fake-station did not start");
        return;
    }
    stationbench::BenchListener bench(station.port);
    RemoteListener& listener = *bench.listener;
    NullAudioBackend*& device = bench.device;
    listener.start();
    if (!stationbench::waitFor([&] { return listener.outputStarted(); }, 10000)) {
        state.SkipWithError("the stream did not start");
        return;
    }
    // The device: 20 ms of sound every 20 ms.
    std::atomic<bool> playing{true};
    std::thread pull([&] {
        pthread_setname_np(pthread_self(), "Device");
        std::vector<float> block(960);
        auto next = std::chrono::steady_clock::now();
        while (playing.load()) {
            device->pull(block.data(), block.size());
            next += std::chrono::milliseconds(20);
            std::this_thread::sleep_until(next);
        }
    });
    if (wideIq) {
        listener.recordIQ(RemoteIQKind::Wide);
        stationbench::waitFor([&] { return listener.iqSeconds() > 0.5; }, 10000);
    }
    stationbench::spin(1000);
    const double iqAtStart = listener.iqSeconds();
    constexpr double kSeconds = 10.0;
    double cpu = 0.0;
    double elapsed = 0.0;
    const auto threads0 = stationbench::threadCpuSeconds();
    for (auto _ : state) {
        const double cpu0 = stationbench::cpuSeconds();
        const auto t0 = std::chrono::steady_clock::now();
        stationbench::runEventLoop(static_cast<int>(kSeconds * 1000));
        cpu = stationbench::cpuSeconds() - cpu0;
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    const double recorded = listener.iqSeconds() - iqAtStart;
    for (const auto& [name, seconds] : stationbench::threadCpuSeconds()) {
        const double used = seconds - (threads0.count(name) ? threads0.at(name) : 0.0);
        if (used > 0.0) {
            state.counters["thread_" + name + "_percent"] = 100.0 * used / elapsed;
        }
    }
    playing = false;
    pull.join();
    listener.stop();
    state.counters["cpu_percent_of_one_core"] = 100.0 * cpu / elapsed;
    state.counters["kbps"] = listener.kbps();
    if (wideIq) {
        state.counters["iq_backlog_s"] = elapsed - recorded;
    }
}

void BM_NarrowStreamCpu(benchmark::State& state) {
    measure(state, false);
}
BENCHMARK(BM_NarrowStreamCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void BM_WideIqRecordingCpu(benchmark::State& state) {
    measure(state, true);
}
BENCHMARK(BM_WideIqRecordingCpu)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

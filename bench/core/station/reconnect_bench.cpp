// SPDX-License-Identifier: MIT
// The station goes away in the middle of a listen with an I/Q recording running, and comes back
// 5 s later. Reported: how long after it went away the session was listening again (the third
// reconnection attempt is due 1.5 + 3 + 4.5 = 9 s after the loss), how often the audio output
// was started (once: it keeps running through the gap), and how many I/Q data files there are
// (one: the recording carries on in the same file) and whether it grew after the return.
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/station/remote_listener.h"
#include "fake_station.h"

namespace {

void BM_StationGoneAndBack(benchmark::State& state) {
    stationbench::app();
    fakestation::FakeStation station;
    stationbench::BenchListener bench(station.port());
    RemoteListener& listener = *bench.listener;
    NullAudioBackend*& device = bench.device;
    listener.start();
    stationbench::waitFor([&] { return listener.outputStarted(); }, 10000);
    listener.recordIQ(RemoteIQKind::Narrow);
    stationbench::waitFor([&] { return listener.iqSeconds() > 1.0; }, 10000);

    double back = -1.0;
    qint64 sizeAtReturn = 0;
    QString dataFile;
    for (auto _ : state) {
        const auto killed = std::chrono::steady_clock::now();
        station.stop();
        stationbench::waitFor([&] { return !listener.state().isListening(); }, 5000);
        stationbench::waitFor(
            [&] { return std::chrono::steady_clock::now() - killed > std::chrono::seconds(5); },
            6000);
        station.start();
        if (stationbench::waitFor([&] { return listener.state().isListening(); }, 20000)) {
            back = std::chrono::duration<double>(std::chrono::steady_clock::now() - killed).count();
        }
    }
    const QStringList files =
        QDir(bench.folder.path()).entryList({QStringLiteral("*.sigmf-data")}, QDir::Files);
    if (!files.isEmpty()) {
        dataFile = bench.folder.filePath(files.front());
        sizeAtReturn = QFileInfo(dataFile).size();
    }
    stationbench::spin(1000);
    const qint64 grown = dataFile.isEmpty() ? 0 : QFileInfo(dataFile).size() - sizeAtReturn;
    listener.stop();
    state.counters["listening_again_after_s"] = back;
    state.counters["output_starts"] = device ? device->starts() : 0;
    state.counters["iq_data_files"] = static_cast<double>(files.size());
    state.counters["iq_bytes_after_return"] = static_cast<double>(grown);
}
BENCHMARK(BM_StationGoneAndBack)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

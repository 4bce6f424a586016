// SPDX-License-Identifier: MIT
// Latency of the live stream, from the moment the station's write went out:
//   spectrum: until the main thread publishes the spectrum (the published spectra only; the
//             rest are throttled away by design);
//   audio to ring: until the frame's samples are in the output's ring;
//   audio to render: the ring's fill at that moment, the time until a device playing 20 ms
//             every 20 ms reaches them.
// The station runs in this process, on its own threads, marking each spectrum with a number.
#include <atomic>
#include <thread>

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "bench_support.h"
#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/signal/audio_output.h"
#include "core/station/remote_listener.h"
#include "fake_station.h"

namespace {

using Clock = std::chrono::steady_clock;

double ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

void BM_StreamLatency(benchmark::State& state) {
    stationbench::app();
    fakestation::FakeStation station;
    fakestation::StreamPlan plan;
    plan.synthOptions.markSpectra = true;
    station.setStreamPlan(plan);
    station.setLogFrames(true);
    stationbench::BenchListener bench(station.port());
    RemoteListener& listener = *bench.listener;
    NullAudioBackend*& device = bench.device;

    std::vector<std::pair<uint64_t, Clock::time_point>> published;
    QObject::connect(&listener, &RemoteListener::spectrumChanged, &listener, [&] {
        const auto& levels = listener.spectrum();
        if (levels.size() > 1) {
            const auto count = [&](size_t i) {
                return static_cast<uint64_t>(std::lround((levels[i] + 140.0f) / 0.5f));
            };
            published.emplace_back(count(0) | count(1) << 8, Clock::now());
        }
    });
    listener.start();
    stationbench::waitFor([&] { return listener.outputStarted(); }, 10000);

    // One thread plays the device (20 ms every 20 ms) and, between pulls, watches the ring every
    // 0.1 ms: what the ring gained since the last look is what the stream thread pushed.
    std::atomic<bool> running{true};
    std::vector<std::tuple<uint64_t, Clock::time_point, uint64_t>> arrivals;  // total, when, fill
    AudioOutput& output = listener.output();
    std::thread device_([&] {
        std::vector<float> block(960);
        uint64_t written = output.buffered() + output.dropped();
        uint64_t lastFill = output.buffered();
        uint64_t lastDropped = output.dropped();
        auto next = Clock::now();
        while (running.load()) {
            const uint64_t fill = output.buffered();
            const uint64_t dropped = output.dropped();
            if (fill + dropped > lastFill + lastDropped) {
                written += fill + dropped - lastFill - lastDropped;
                arrivals.emplace_back(written, Clock::now(), fill);
            }
            lastFill = fill;
            lastDropped = dropped;
            if (Clock::now() >= next) {
                device->pull(block.data(), block.size());
                lastFill = output.buffered();  // the read is no arrival
                next += std::chrono::milliseconds(20);
            }
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    const size_t sentBefore = station.sent().size();
    for (auto _ : state) {
        stationbench::runEventLoop(10'000);
    }
    running = false;
    device_.join();
    listener.stop();

    const auto sent = station.sent();
    std::vector<double> spectrum;
    std::vector<double> toRing;
    std::vector<double> toRender;
    for (const auto& [seq, when] : published) {
        for (size_t i = sentBefore; i < sent.size(); ++i) {
            if (sent[i].type == 2 && sent[i].mark == seq) {
                spectrum.push_back(ms(when - sent[i].time));
            }
        }
    }
    // The samples a frame ends with are in the ring once the running total reaches its mark.
    size_t a = 0;
    for (size_t i = sentBefore; i < sent.size(); ++i) {
        if (sent[i].type != 3) {
            continue;
        }
        while (a < arrivals.size() && std::get<0>(arrivals[a]) < sent[i].mark) {
            ++a;
        }
        if (a == arrivals.size()) {
            break;
        }
        toRing.push_back(ms(std::get<1>(arrivals[a]) - sent[i].time));
        toRender.push_back(ms(std::get<1>(arrivals[a]) - sent[i].time)
                           + static_cast<double>(std::get<2>(arrivals[a])) / 48.0);
    }
    state.counters["spectrum_p50_ms"] = stationbench::percentile(spectrum, 0.5);
    state.counters["spectrum_p99_ms"] = stationbench::percentile(spectrum, 0.99);
    state.counters["spectra_published"] = static_cast<double>(spectrum.size());
    state.counters["audio_to_ring_p50_ms"] = stationbench::percentile(toRing, 0.5);
    state.counters["audio_to_ring_p99_ms"] = stationbench::percentile(toRing, 0.99);
    state.counters["audio_to_render_p99_ms"] = stationbench::percentile(toRender, 0.99);
    state.counters["audio_frames"] = static_cast<double>(toRing.size());
}
BENCHMARK(BM_StreamLatency)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

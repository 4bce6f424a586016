// SPDX-License-Identifier: MIT
// CPU time of the DSP thread per second of signal while listening to a wide FM broadcast: the
// whole loop (ring read, spectrum frames, demodulation with pilot meter and RDS decoder, sound
// chain, audio push). Counter "core_percent" is the share of one core the loop needs to keep up
// with the capture rate; the goals are 5 % at 2.4 MS/s and 15 % at 12 MS/s.
//
// BM_DspThreadRealRate feeds the ring from the generated broadcast at the capture rate (in 2 ms
// slices, as the USB thread does) and measures the DSP thread's own CPU clock, idle polls
// included. BM_DspPump runs the same loop body on the benchmark thread on blocks of a given size,
// with the spectrum clock following the signal's time, to show the cost per block size.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <memory>
#include <random>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <time.h>

#include "core/engine/dsp_worker.h"
#include "core/platform/null_audio_backend.h"
#include "core/signal/audio_output.h"
#include "core/signal/pilot_meter.h"
#include "td_ring.h"

namespace {

// A stereo broadcast with pilot, FM-modulated (75 kHz peak deviation) onto a carrier a quarter
// of the rate above the centre, plus a little receiver noise: 0.25 s, played in a loop.
std::vector<float> broadcast(double rate) {
    const auto pairs = static_cast<size_t>(rate / 4.0);
    std::vector<float> iq(2 * pairs);
    std::mt19937 rng(7);
    std::normal_distribution<float> noise(0.0f, 0.003f);
    const double offset = rate / 4.0;
    double phase = 0.0;
    for (size_t n = 0; n < pairs; ++n) {
        const double t = static_cast<double>(n) / rate;
        const double left = std::sin(2.0 * M_PI * 1000.0 * t);
        const double right = std::sin(2.0 * M_PI * 400.0 * t);
        const double pilot = std::sin(2.0 * M_PI * 19000.0 * t);
        const double sub = std::sin(2.0 * M_PI * 38000.0 * t);
        const double mpx =
            0.45 * (left + right) / 2.0 + 0.45 * (left - right) / 2.0 * sub + 0.09 * pilot;
        phase += 2.0 * M_PI * (offset + 75'000.0 * mpx) / rate;
        phase = std::remainder(phase, 2.0 * M_PI);
        iq[2 * n] = static_cast<float>(0.3 * std::cos(phase)) + noise(rng);
        iq[2 * n + 1] = static_cast<float>(0.3 * std::sin(phase)) + noise(rng);
    }
    return iq;
}

double threadCpuSeconds(clockid_t clock) {
    timespec ts{};
    clock_gettime(clock, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct RingDeleter {
    void operator()(td_ring* r) const { td_ring_destroy(r); }
};

// A worker listening to wide FM at `rate` with the pilot meter on and sound settings applied,
// pushing into an output on the null device (nobody drains it: pushes past its capacity are
// dropped, as cheap as a real push).
struct Listening {
    explicit Listening(double rate)
        : ring(td_ring_create(1u << 22)),
          output(100, std::make_unique<NullAudioBackend>()),
          worker(ring.get()) {
        worker.configure(rate, DemodMode::wfm, 180'000.0, rate / 4.0, 0.7f, -150.0f);
        worker.measurePilot(true);
        AudioSettings sound = AudioSettings::music;
        worker.setAudio(sound);
        worker.setOnFrame([this](const DSPWorker::Frame& f) {
            frames.fetch_add(1, std::memory_order_relaxed);
            benchmark::DoNotOptimize(f.spectrum.data());
        });
        output.start();
    }

    std::unique_ptr<td_ring, RingDeleter> ring;
    AudioOutput output;
    DSPWorker worker;
    std::atomic<int> frames{0};
};

void BM_DspThreadRealRate(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const auto signal = broadcast(rate);
    Listening l(rate);
    // 2 ms of floats per slice, as the receiver delivers them.
    const auto slice = static_cast<size_t>(rate * 0.002) * 2;
    double dspCpu = 0.0, signalSeconds = 0.0;
    for (auto _ : state) {
        l.worker.start(&l.output);
        size_t pos = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < 500; ++k) {  // 1 s of signal
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(2000 * k));
            const size_t n = std::min(slice, signal.size() - pos);
            td_ring_write(l.ring.get(), signal.data() + pos, n);
            pos = (pos + n) % signal.size();
        }
        // Let the last slices drain before the run ends.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        l.worker.stop();
        dspCpu += l.worker.lastRunCpuSeconds();
        signalSeconds += 1.0;
        td_ring_reset(l.ring.get());
    }
    state.counters["core_percent"] = 100.0 * dspCpu / signalSeconds;
    state.counters["frames_per_s"] = l.frames.load() / signalSeconds;
    state.counters["dropped"] = static_cast<double>(td_ring_dropped(l.ring.get()));
}
BENCHMARK(BM_DspThreadRealRate)
    ->Arg(2'400'000)
    ->Arg(12'000'000)
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The cost of polling an empty ring every 2 ms, the floor under the real-rate figures.
void BM_DspThreadIdle(benchmark::State& state) {
    Listening l(2'400'000.0);
    double cpu = 0.0, seconds = 0.0;
    for (auto _ : state) {
        l.worker.start(&l.output);
        std::this_thread::sleep_for(std::chrono::seconds(1));
        l.worker.stop();
        cpu += l.worker.lastRunCpuSeconds();
        seconds += 1.0;
    }
    state.counters["core_percent"] = 100.0 * cpu / seconds;
}
BENCHMARK(BM_DspThreadIdle)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DspPump(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0));
    const auto block = static_cast<size_t>(state.range(1));
    const auto signal = broadcast(rate);
    Listening l(rate);
    size_t pos = 0;
    double signalSeconds = 0.0;
    auto now = DSPWorker::Clock::time_point{} + std::chrono::hours(1);
    const double cpu0 = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID);
    for (auto _ : state) {
        const size_t n = std::min(block, signal.size() - pos);
        td_ring_write(l.ring.get(), signal.data() + pos, n);
        pos = (pos + n) % signal.size();
        const double seconds = static_cast<double>(n / 2) / rate;
        now += std::chrono::duration_cast<DSPWorker::Clock::duration>(
            std::chrono::duration<double>(seconds));
        benchmark::DoNotOptimize(l.worker.pump(now, &l.output));
        signalSeconds += seconds;
    }
    const double cpu = threadCpuSeconds(CLOCK_THREAD_CPUTIME_ID) - cpu0;
    state.counters["core_percent"] = 100.0 * cpu / signalSeconds;
    state.counters["x_realtime"] = signalSeconds / cpu;
    state.SetItemsProcessed(static_cast<int64_t>(signalSeconds * rate));
}
BENCHMARK(BM_DspPump)
    ->Args({2'400'000, 9'600})
    ->Args({2'400'000, 65'536})
    ->Args({12'000'000, 48'000})
    ->Args({12'000'000, 65'536})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

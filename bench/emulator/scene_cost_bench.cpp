// SPDX-License-Identifier: MIT
// CPU cost of the emulated receiver playing the demo scene, as the program would use it:
//   BM_DemoSceneOnTheBus  the driver streams from the emulated receiver; emulator_cpu_pct is the
//                         emulator's share of one core (scene rendering, sample packing and the
//                         bus), measured over whole seconds of stream.
//   BM_EmptySceneOnTheBus the same with nothing on the air: the bus and the sample packing.
//   BM_RenderDemoBand     the scene's sources alone, per receiver sample.
// Cases: listening to 104.9 MHz (centre 104.3 MHz, 2.4 MS/s), scanning the walkie-talkie band
// (7.2 MS/s), the aircraft watch (6 MS/s at 1090 MHz) and the widest view of the FM band
// (12 MS/s).
#include <atomic>
#include <chrono>
#include <complex>
#include <string>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>

#include "msi2500.h"
#include "msi_emulator.h"

namespace {

const std::string kDemo = std::string(SONDRELIX_SCENES_DIR) + "/demo.scene";

std::atomic<uint64_t> g_pairs{0};

void onSamples(const int16_t*, size_t pairs, void*) {
    g_pairs += pairs;
}

void streamOnTheBus(benchmark::State& state, const msiemu::SceneFile& file) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    const auto centre = static_cast<uint64_t>(state.range(1));
    msiemu::applySceneFile(file);
    msi_device_t* dev = nullptr;
    if (msi_open(&dev, 0) != MSI_OK || msi_set_sample_rate(dev, rate) != MSI_OK) {
        state.SkipWithError("cannot open the emulated receiver");
        return;
    }
    msi_set_gain(dev, 60);
    msi_set_frequency(dev, centre);
    msiemu::emulatorCpuNs();  // the emulator keeps count from here on
    msi_start_rx(dev, onSamples, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // past the start-up blocks
    double wallS = 0, emulatorS = 0;
    const uint64_t pairs0 = g_pairs.load();
    for (auto _ : state) {
        const auto w0 = std::chrono::steady_clock::now();
        const uint64_t e0 = msiemu::emulatorCpuNs();
        std::this_thread::sleep_for(std::chrono::seconds(2));
        const uint64_t e1 = msiemu::emulatorCpuNs();
        const double w =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        wallS += w;
        emulatorS += static_cast<double>(e1 - e0) * 1e-9;
        state.SetIterationTime(w);
    }
    msi_stop_rx(dev);
    msi_close(dev);
    state.counters["emulator_cpu_pct"] = 100.0 * emulatorS / wallS;
    state.counters["pairs_per_s"] = static_cast<double>(g_pairs.load() - pairs0) / wallS;
}

void BM_DemoSceneOnTheBus(benchmark::State& state) {
    msiemu::SceneFile file;
    std::string error;
    if (!msiemu::parseSceneFile(kDemo, &file, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    streamOnTheBus(state, file);
}

// The same receiver with nothing on the air: what the bus and the sample packing cost alone.
void BM_EmptySceneOnTheBus(benchmark::State& state) {
    msiemu::SceneFile file;
    std::string error;
    msiemu::parseSceneText("receiver\ndc i=0.001\n", "empty", &file, &error);
    streamOnTheBus(state, file);
}

void BM_RenderDemoBand(benchmark::State& state) {
    const auto rate = static_cast<double>(state.range(0));
    const auto centre = static_cast<double>(state.range(1));
    msiemu::SceneFile file;
    std::string error;
    if (!msiemu::parseSceneFile(kDemo, &file, &error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const msiemu::Scene& scene = file.devices[0].scene;
    constexpr size_t kBlock = 336;  // pairs in one 12-bit block
    std::vector<std::complex<float>> out(kBlock);
    double t = 10.0;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), std::complex<float>{});
        for (const auto& source : scene.sources) {
            source->render(t, rate, centre, out.data(), kBlock);
        }
        benchmark::DoNotOptimize(out.data());
        t += kBlock / rate;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBlock));
    // Share of one core to render the scene in real time at this rate.
    state.counters["core_pct"] =
        benchmark::Counter(kBlock / (100.0 * rate), benchmark::Counter::kIsIterationInvariantRate
                                                        | benchmark::Counter::kInvert);
}

void cases(benchmark::internal::Benchmark* b) {
    b->Args({2'400'000, 104'300'000});
    b->Args({7'200'000, 448'820'500});
    b->Args({6'000'000, 1'090'000'000});
    b->Args({12'000'000, 100'000'000});
}

BENCHMARK(BM_DemoSceneOnTheBus)
    ->Apply(cases)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EmptySceneOnTheBus)
    ->Apply(cases)
    ->Iterations(2)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderDemoBand)->Apply(cases)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

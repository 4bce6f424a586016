// SPDX-License-Identifier: MIT
// CPU time of the USB thread per second of stream, through the emulated receiver, with the
// samples going into the sample ring and a consumer draining it. The emulated bus and receiver
// run on the same thread (inside libusb's event handling and submission); that share is measured
// separately and taken out, so `driver_cpu_pct` is what the driver itself costs (goal: 10 % of one
// core at 12.096 MS/s).
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <td_ring.h>
#include <time.h>

#include "msi2500.h"
#include "msi_emulator.h"

namespace {

struct UsbThread {
    std::atomic<bool> known{false};
    pthread_t id{};
    td_ring_t* ring = nullptr;
};

void onSamples(const int16_t* iq, size_t pairs, void* user) {
    auto* t = static_cast<UsbThread*>(user);
    if (!t->known.load(std::memory_order_relaxed)) {
        t->id = pthread_self();
        t->known.store(true);
    }
    td_ring_rx_callback(iq, pairs, t->ring);
}

uint64_t cpuNs(pthread_t thread) {
    clockid_t clock{};
    timespec ts{};
    if (pthread_getcpuclockid(thread, &clock) != 0 || clock_gettime(clock, &ts) != 0) {
        return 0;
    }
    return static_cast<uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<uint64_t>(ts.tv_nsec);
}

void BM_UsbThreadCpu(benchmark::State& state) {
    const auto rate = static_cast<uint32_t>(state.range(0));
    msiemu::reset();
    int id = msiemu::addDevice(msiemu::DeviceSpec{});
    msiemu::Scene scene;
    scene.sources.push_back(msiemu::makeTone(100'300'000.0, -70.0));
    msiemu::setScene(id, scene);
    msi_device_t* dev = nullptr;
    if (msi_open(&dev, 0) != MSI_OK || msi_set_sample_rate(dev, rate) != MSI_OK) {
        state.SkipWithError("cannot open the emulated receiver");
        return;
    }
    UsbThread usb;
    constexpr size_t kRingFloats = size_t{1} << 23;
    usb.ring = td_ring_create(kRingFloats);
    {
        // Touch every page once, as a long-running ring has: first-touch page faults are a
        // start-up cost, not the thread's steady cost.
        std::vector<float> zeros(kRingFloats, 0.0f);
        td_ring_write(usb.ring, zeros.data(), zeros.size());
        td_ring_reset(usb.ring);
    }
    std::atomic<bool> running{true};
    std::thread consumer([&] {
        std::vector<float> buf(1 << 16);
        while (running.load()) {
            if (td_ring_read(usb.ring, buf.data(), buf.size()) == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    });
    msi_start_rx(dev, onSamples, &usb);
    while (!usb.known.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    msiemu::emulatorCpuNs();  // the emulator keeps count from here on
    std::this_thread::sleep_for(std::chrono::milliseconds(200));  // past the start-up blocks

    double wallS = 0;
    double threadS = 0;
    double emulatorS = 0;
    msi_stats_t before{};
    msi_get_stats(dev, &before);
    for (auto _ : state) {
        auto w0 = std::chrono::steady_clock::now();
        uint64_t c0 = cpuNs(usb.id);
        uint64_t e0 = msiemu::emulatorCpuNs();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        uint64_t c1 = cpuNs(usb.id);
        uint64_t e1 = msiemu::emulatorCpuNs();
        wallS += std::chrono::duration<double>(std::chrono::steady_clock::now() - w0).count();
        threadS += static_cast<double>(c1 - c0) * 1e-9;
        emulatorS += static_cast<double>(e1 - e0) * 1e-9;
        state.SetIterationTime(1.0);
    }
    msi_stats_t after{};
    msi_get_stats(dev, &after);
    msi_stop_rx(dev);
    running = false;
    consumer.join();
    state.counters["driver_cpu_pct"] = 100.0 * (threadS - emulatorS) / wallS;
    state.counters["emulator_cpu_pct"] = 100.0 * emulatorS / wallS;
    state.counters["thread_cpu_pct"] = 100.0 * threadS / wallS;
    state.counters["pairs_per_s"] = static_cast<double>(after.samples - before.samples) / wallS;
    state.counters["samples_lost"] = static_cast<double>(after.samples_lost);
    state.counters["ring_dropped"] = static_cast<double>(td_ring_dropped(usb.ring));
    msi_close(dev);
    td_ring_destroy(usb.ring);
}

BENCHMARK(BM_UsbThreadCpu)
    ->Arg(2'048'000)
    ->Arg(12'096'000)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

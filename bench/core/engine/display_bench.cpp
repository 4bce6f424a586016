// SPDX-License-Identifier: MIT
// Main-thread work per spectrum frame and per aircraft message: the waterfall row and picture,
// Mode S decoding and the tracker's table update.
#include <cmath>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/signal/aircraft_tracker.h"
#include "core/signal/mode_s.h"
#include "core/signal/waterfall_buffer.h"

namespace {

// Each benchmark builds its object and input before the timed loop, so the loop measures the
// repeated call alone. One WaterfallBuffer or AircraftTracker serves a whole run, so its state
// carries over from one iteration to the next. The item counts turn the times into rows, pictures
// or messages per second.
void BM_WaterfallPush(benchmark::State& state) {
    WaterfallBuffer w(2048, 520);
    std::vector<float> row(static_cast<size_t>(state.range(0)));
    for (size_t i = 0; i < row.size(); ++i) {
        // Levels swing between -110 and -30, with a dip about every 314 values (pi / 0.01), so the
        // row is not one flat colour.
        row[i] = -110.0f + 80.0f * static_cast<float>(std::fabs(std::sin(0.01 * i)));
    }
    for (auto _ : state) {
        w.push(row);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaterfallPush)->Arg(1024)->Arg(4096)->Arg(65536);

void BM_WaterfallImage(benchmark::State& state) {
    WaterfallBuffer w(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    for (auto _ : state) {
        QImage image = w.image();
        // constBits() gives the pixels without detaching, so no deep copy is added to the time.
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_WaterfallImage)->Args({2048, 520})->Args({1024, 360});

void BM_ModeSDecode(benchmark::State& state) {
    const auto messages = {ModeS::bytes("8D406B902015A678D4D220AA4BDA"),
                           ModeS::bytes("8D40058B58C901375147EFD09357"),
                           ModeS::bytes("8D485020994409940838175B284F")};
    for (auto _ : state) {
        for (const auto& m : messages) {
            benchmark::DoNotOptimize(ModeS::decode(m));
        }
    }
    // The factor must match the number of messages in the list above.
    state.SetItemsProcessed(state.iterations() * 3);
}
BENCHMARK(BM_ModeSDecode);

void BM_TrackerHandle(benchmark::State& state) {
    AircraftTracker tracker;
    // Both messages carry the address 40058B, so the tracker keeps updating one aircraft.
    const auto even = ModeS::bytes("8D40058B58C901375147EFD09357");
    const auto odd = ModeS::bytes("8D40058B58C904A87F402D3B8C59");
    for (auto _ : state) {
        tracker.handle(even, 0.1f);
        tracker.handle(odd, 0.1f);
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_TrackerHandle);

}  // namespace

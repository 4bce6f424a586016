// SPDX-License-Identifier: MIT
// One second of 48 kHz output at each speed; items are output samples.
#include <cmath>
#include <numbers>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/library/time_stretcher.h"

namespace {

// A two-sine input is prepared once; each iteration then drives a new TimeStretcher, alternating
// push() and render() until 48,000 samples are written. The argument is the speed in tenths, so 15
// means 1.5.
void BM_StretchOneSecond(benchmark::State& state) {
    const double rate = static_cast<double>(state.range(0)) / 10.0;
    // At speed 2 one second of output uses about 96,000 input samples, so this leaves plenty to
    // spare.
    std::vector<float> input(200'000);
    for (std::size_t i = 0; i < input.size(); ++i) {
        input[i] = static_cast<float>(0.4 * std::sin(2.0 * std::numbers::pi * 440.0 * i / 48'000.0)
                                      + 0.1 * std::sin(0.37 * i));
    }
    std::vector<float> out(48'000);
    for (auto _ : state) {
        TimeStretcher stretcher(48'000.0);
        std::size_t fed = 0;
        std::size_t written = 0;
        while (written < out.size()) {
            // push() may take fewer samples than offered; the rest is offered again next turn.
            fed += stretcher.push(input.data() + fed, input.size() - fed);
            written += stretcher.render(out.data() + written,
                                        std::min<std::size_t>(512, out.size() - written), rate);
        }
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(out.size()));
    // Each iteration makes one second of sound, so iterations per second is the multiple of real
    // time.
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StretchOneSecond)->Arg(10)->Arg(15)->Arg(20)->Unit(benchmark::kMillisecond);

}  // namespace

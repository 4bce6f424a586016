// SPDX-License-Identifier: MIT
// The file feeder decodes and resamples every 20 ms chunk of a replay on its own thread; at
// 12 MS/s that is 240,000 pairs per chunk, so both must run far above 12 M pairs per second.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/library/iq_format.h"
#include "core/library/iq_resampler.h"

namespace {

void BM_Decode(benchmark::State& state) {
    const auto format = static_cast<IQFormat>(state.range(0));
    const auto pairs = static_cast<std::size_t>(state.range(1));
    std::vector<std::uint8_t> bytes(pairs * std::size_t(iqFormatBytesPerPair(format)));
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] = static_cast<std::uint8_t>(i * 37);
    }
    std::vector<float> out(2 * pairs);
    for (auto _ : state) {
        iqFormatDecode(format, bytes.data(), pairs, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * pairs));
    state.SetLabel(iqFormatRawCString(format));
}
BENCHMARK(BM_Decode)->ArgsProduct({
    {int(IQFormat::ci16), int(IQFormat::cf32), int(IQFormat::cu8), int(IQFormat::ci8)},
    {1024,                   48'000,                                   240'000                            }
});

// Input pairs per call = one 20 ms chunk of the file; output rate is the next 480 kHz multiple.
void BM_Resample(benchmark::State& state) {
    const double from = double(state.range(0));
    const double to = IQSource::playbackRateFor(from).value_or(from);
    const auto pairs = static_cast<std::size_t>(std::max(1024.0, from / 50));
    std::vector<float> in(2 * pairs);
    for (std::size_t i = 0; i < in.size(); ++i) {
        in[i] = float(i % 97) / 97.0f - 0.5f;
    }
    IQResampler resampler(from, to);
    std::vector<float> out;
    std::int64_t produced = 0;
    for (auto _ : state) {
        resampler.process(in, pairs, out);
        produced += static_cast<std::int64_t>(out.size() / 2);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(produced);  // output pairs
}
BENCHMARK(BM_Resample)->Arg(250'000)->Arg(2'000'000)->Arg(2'048'000)->Arg(10'000'000);

}  // namespace

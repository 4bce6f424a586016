// SPDX-License-Identifier: MIT
// Ring throughput on one thread: write a block, read it back. Items are floats moved through the
// ring (each written once and read once). Goal: 1 G floats/s and more.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include "td_ring.h"

namespace {

// The engine's I/Q ring size, so the buffer is far larger than the caches as in the program.
constexpr size_t kRingFloats = size_t{1} << 25;

void BM_RingWriteReadFloats(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    td_ring_t* ring = td_ring_create(kRingFloats);
    std::vector<float> src(n, 0.25f);
    std::vector<float> dst(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(td_ring_write(ring, src.data(), n));
        benchmark::DoNotOptimize(td_ring_read(ring, dst.data(), n));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    td_ring_destroy(ring);
}
BENCHMARK(BM_RingWriteReadFloats)->RangeMultiplier(4)->Range(1024, 65536);

void BM_RingWriteI16ReadFloats(benchmark::State& state) {
    const size_t n = static_cast<size_t>(state.range(0));
    td_ring_t* ring = td_ring_create(kRingFloats);
    std::vector<int16_t> src(n);
    for (size_t i = 0; i < n; ++i) {
        src[i] = static_cast<int16_t>(i * 37);
    }
    std::vector<float> dst(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(td_ring_write_i16(ring, src.data(), n));
        benchmark::DoNotOptimize(td_ring_read(ring, dst.data(), n));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(n));
    td_ring_destroy(ring);
}
BENCHMARK(BM_RingWriteI16ReadFloats)->RangeMultiplier(4)->Range(1024, 65536);

// The USB thread's own call: pairs of one delivery (a 3-block packet of format 4).
void BM_RingRxCallback(benchmark::State& state) {
    const size_t pairs = static_cast<size_t>(state.range(0));
    td_ring_t* ring = td_ring_create(kRingFloats);
    std::vector<int16_t> iq(2 * pairs, 1234);
    std::vector<float> dst(2 * pairs);
    for (auto _ : state) {
        td_ring_rx_callback(iq.data(), pairs, ring);
        benchmark::DoNotOptimize(td_ring_read(ring, dst.data(), dst.size()));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(2 * pairs));
    td_ring_destroy(ring);
}
BENCHMARK(BM_RingRxCallback)->Arg(1512)->Arg(8568);

}  // namespace

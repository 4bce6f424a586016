// SPDX-License-Identifier: MIT
// The USB thread's delivery path per sample format: reassembly of 3072-byte packets, sequence
// check, unpacking, I/Q correction (on, with a learned state and the accumulator running), level
// sums and the write into the sample ring through td_ring_rx_callback. Items are I/Q pairs.
// Goal: 240 M pairs/s or more for every format on one core (twenty times the fastest rate).
#include <cstdint>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "msi_core.h"
#include "td_ring.h"

namespace {

// A high-bandwidth isochronous packet: 3 x 1024 bytes.
constexpr size_t kPacketBytes = 3072;
// 1 MiB of blocks, replayed in a loop (one backward counter jump per pass).
constexpr size_t kBlocks = 1024;

void BM_Delivery(benchmark::State& state) {
    const uint32_t format = static_cast<uint32_t>(state.range(0));
    const uint32_t ppb = msi_core_pairs_per_block(format);
    std::mt19937 rng(7);
    std::vector<uint8_t> stream(kBlocks * MSI_CORE_BLOCK_BYTES);
    for (size_t b = 0; b < kBlocks; ++b) {
        uint8_t* block = &stream[b * MSI_CORE_BLOCK_BYTES];
        const uint32_t counter = static_cast<uint32_t>(b) * ppb;
        block[0] = static_cast<uint8_t>(counter);
        block[1] = static_cast<uint8_t>(counter >> 8);
        block[2] = static_cast<uint8_t>(counter >> 16);
        block[3] = static_cast<uint8_t>(counter >> 24);
        for (size_t k = 16; k < MSI_CORE_BLOCK_BYTES; ++k) {
            block[k] = static_cast<uint8_t>(rng() & 0x3F);  // modest levels, no clipping
        }
    }
    td_ring_t* ring = td_ring_create(size_t{1} << 22);
    const size_t ringHalf = size_t{1} << 21;
    std::vector<int16_t> buffer(2 * msi_core_rx_buffer_pairs(kPacketBytes));
    msi_core_rx_t rx{};
    msi_core_rx_init(&rx);
    rx.format = format;
    rx.rate_sps = msi_core_format_max_rate(format);
    rx.callback = td_ring_rx_callback;
    rx.user = ring;
    rx.buffer = buffer.data();
    rx.buffer_pairs = buffer.size() / 2;
    rx.iq = msi_iq_state_t{12.0f, -7.0f, 1.05f, -0.02f, 1};
    msi_core_rx_restart(&rx);
    msi_core_rx_set_iq_correction(&rx, 1);
    msi_core_rx_set_accept(&rx, 1);

    size_t at = 0;
    size_t pairs = 0;
    for (auto _ : state) {
        pairs += msi_core_rx_deliver(&rx, stream.data() + at, kPacketBytes);
        at += kPacketBytes;
        if (at + kPacketBytes > stream.size()) {
            at = 0;
        }
        // Stand-in for the consumer: keep the ring from filling, or writes would turn into drops.
        if (td_ring_available(ring) > ringHalf) {
            td_ring_reset(ring);
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(pairs));
    benchmark::DoNotOptimize(rx.levels.sum_power);
    td_ring_destroy(ring);
}
BENCHMARK(BM_Delivery)->DenseRange(1, 4)->ArgName("format");

// The kernels on their own, for one block's worth of pairs of format 4.
void BM_IqApply(benchmark::State& state) {
    std::vector<int16_t> iq(2 * 504, 1000);
    const msi_iq_state_t st{12.0f, -7.0f, 1.05f, -0.02f, 1};
    for (auto _ : state) {
        msi_core_iq_apply(&st, iq.data(), 504);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * 504);
}
BENCHMARK(BM_IqApply);

void BM_IqAccumulate(benchmark::State& state) {
    std::vector<int16_t> iq(2 * 504, -1000);
    msi_iq_accum_t acc{};
    for (auto _ : state) {
        msi_core_iq_accumulate(&acc, iq.data(), 504);
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed(state.iterations() * 504);
}
BENCHMARK(BM_IqAccumulate);

void BM_LevelsAdd(benchmark::State& state) {
    std::vector<int16_t> iq(2 * 504, -1000);
    msi_level_sums_t sums{};
    for (auto _ : state) {
        msi_core_levels_add(&sums, iq.data(), 504);
        benchmark::DoNotOptimize(sums);
    }
    state.SetItemsProcessed(state.iterations() * 504);
}
BENCHMARK(BM_LevelsAdd);

void BM_Unpack(benchmark::State& state) {
    const uint32_t format = static_cast<uint32_t>(state.range(0));
    std::vector<uint8_t> block(MSI_CORE_BLOCK_BYTES, 0x5A);
    std::vector<int16_t> out(2 * MSI_CORE_MAX_BLOCK_PAIRS);
    int64_t pairs = 0;
    for (auto _ : state) {
        pairs += msi_core_unpack_samples(format, block.data(), out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(pairs);
}
BENCHMARK(BM_Unpack)->DenseRange(1, 4)->ArgName("format");

}  // namespace

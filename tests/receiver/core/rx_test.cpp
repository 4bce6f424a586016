// SPDX-License-Identifier: MIT
// The delivery path: pieces of USB data in, corrected 16-bit pairs out through the callback.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <random>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "msi_core.h"
#include "td_ring.h"

namespace {

using Bytes = std::vector<uint8_t>;

void putCounter(uint8_t* block, uint32_t counter) {
    block[0] = static_cast<uint8_t>(counter);
    block[1] = static_cast<uint8_t>(counter >> 8);
    block[2] = static_cast<uint8_t>(counter >> 16);
    block[3] = static_cast<uint8_t>(counter >> 24);
}

// Format 4 blocks in sequence from `first`, block b's samples all equal to fill[b].
Bytes format4Blocks(uint32_t first, const std::vector<int8_t>& fill) {
    Bytes out(fill.size() * MSI_CORE_BLOCK_BYTES);
    for (size_t b = 0; b < fill.size(); ++b) {
        uint8_t* block = &out[b * MSI_CORE_BLOCK_BYTES];
        putCounter(block, first + static_cast<uint32_t>(b) * 504);
        std::memset(block + 16, static_cast<uint8_t>(fill[b]), 1008);
    }
    return out;
}

struct Sink {
    std::vector<size_t> calls;  // pairs per call
    std::vector<int16_t> data;

    static void callback(const int16_t* iq, size_t pairs, void* user) {
        auto* self = static_cast<Sink*>(user);
        self->calls.push_back(pairs);
        self->data.insert(self->data.end(), iq, iq + 2 * pairs);
    }
};

// A delivery record streaming `format` into sink, with a buffer of `bufferPairs`.
struct Rx {
    msi_core_rx_t rx{};
    std::vector<int16_t> buffer;
    Sink sink;

    Rx(uint32_t format, size_t bufferPairs) : buffer(2 * bufferPairs) {
        msi_core_rx_init(&rx);
        rx.format = format;
        rx.rate_sps = msi_core_format_max_rate(format);
        rx.nominal_rate_sps = rx.rate_sps;
        rx.callback = &Sink::callback;
        rx.user = &sink;
        rx.buffer = buffer.data();
        rx.buffer_pairs = bufferPairs;
        msi_core_rx_restart(&rx);
        msi_core_rx_set_accept(&rx, 1);
    }
    // Skips the start-up: the tracker is in sequence and expects `counter` next.
    void synced(uint32_t counter) {
        rx.tracker.synced = 1;
        rx.tracker.countdown = 0;
        rx.tracker.expected = counter;
    }
    size_t deliver(const Bytes& b, size_t from = 0, size_t len = SIZE_MAX) {
        len = std::min(len, b.size() - from);
        return msi_core_rx_deliver(&rx, b.data() + from, len);
    }
    msi_stats_t stats() const {
        msi_stats_t s{};
        msi_core_rx_stats(&rx, &s);
        return s;
    }
};

TEST(Delivery, PacketAfterRemainderYieldsPartialPlusTwoBlocks) {
    Rx r(4, msi_core_rx_buffer_pairs(3072));
    r.synced(0);
    const Bytes stream = format4Blocks(0, {1, 2, 3, 4, 5});
    // A first piece leaves a 1000-byte remainder; nothing is delivered yet.
    EXPECT_EQ(r.deliver(stream, 0, 1000), 0u);
    EXPECT_TRUE(r.sink.calls.empty());
    EXPECT_EQ(r.rx.fill, 1000u);
    // 3072 bytes: 24 complete the pending block, two whole blocks follow, and the last 1000
    // bytes wait for the next piece. All three blocks reach the callback in one call.
    EXPECT_EQ(r.deliver(stream, 1000, 3072), 3u * 504);
    ASSERT_EQ(r.sink.calls, (std::vector<size_t>{1512}));
    EXPECT_EQ(r.rx.fill, 1000u);
    EXPECT_EQ(r.sink.data[0], 256);
    EXPECT_EQ(r.sink.data[1007], 256);
    EXPECT_EQ(r.sink.data[1008], 512);
    EXPECT_EQ(r.sink.data[2016], 768);
    // 24 bytes complete the fourth block; the fifth arrives in pieces of 1000 and 24.
    EXPECT_EQ(r.deliver(stream, 4072, 24), 504u);
    EXPECT_EQ(r.sink.data.back(), 1024);
    EXPECT_EQ(r.deliver(stream, 4096, 1000), 0u);
    EXPECT_EQ(r.deliver(stream, 5096, 24), 504u);
    EXPECT_EQ(r.sink.data.back(), 1280);
    EXPECT_EQ(r.rx.fill, 0u);
    EXPECT_EQ(r.stats().samples, 5u * 504);
    EXPECT_EQ(r.stats().gap_events + r.stats().resyncs, 0u);
}

// The engine hands td_ring_rx_callback and its I/Q ring straight to the driver.
static_assert(std::is_same_v<decltype(&td_ring_rx_callback), msi_rx_callback_t>);

TEST(Delivery, FeedsTheSampleRingThroughItsCallback) {
    Rx r(4, msi_core_rx_buffer_pairs(2048));
    r.synced(0);
    td_ring_t* ring = td_ring_create(4096);
    ASSERT_NE(ring, nullptr);
    r.rx.callback = td_ring_rx_callback;
    r.rx.user = ring;
    const Bytes stream = format4Blocks(0, {-128, 64});
    EXPECT_EQ(r.deliver(stream), 1008u);
    ASSERT_EQ(td_ring_available(ring), 2016u);
    std::vector<float> out(2016);
    ASSERT_EQ(td_ring_read(ring, out.data(), out.size()), 2016u);
    EXPECT_EQ(out[0], -1.0f);  // -128 x 256 = -32768
    EXPECT_EQ(out[1007], -1.0f);
    EXPECT_EQ(out[1008], 0.5f);  // 64 x 256 = 16384
    EXPECT_EQ(out[2015], 0.5f);
    td_ring_destroy(ring);
}

TEST(Delivery, StartupBlocksAreDroppedAndCounted) {
    Rx r(4, msi_core_rx_buffer_pairs(40 * 1024));
    const Bytes stream = format4Blocks(0, std::vector<int8_t>(40, 5));
    EXPECT_EQ(r.deliver(stream), 7u * 504);
    const msi_stats_t s = r.stats();
    EXPECT_EQ(s.startup_blocks, 33u);
    EXPECT_EQ(s.samples, 7u * 504);
    EXPECT_TRUE(msi_core_rx_data_arrived(&r.rx));
    // A restart clears the tracker: the next stream syncs and drops its start-up again, and the
    // published counters follow at the next delivery.
    msi_core_rx_restart(&r.rx);
    EXPECT_FALSE(msi_core_rx_data_arrived(&r.rx));
    const Bytes again = format4Blocks(9000, std::vector<int8_t>(3, 5));
    EXPECT_EQ(r.deliver(again), 0u);
    EXPECT_EQ(r.stats().startup_blocks, 3u);
}

TEST(Delivery, NothingWhileNotAccepting) {
    Rx r(4, 504);
    r.synced(0);
    msi_core_rx_set_accept(&r.rx, 0);
    const Bytes stream = format4Blocks(0, {1, 2});
    EXPECT_EQ(r.deliver(stream, 0, 1500), 0u);
    EXPECT_EQ(r.rx.fill, 0u);  // not even reassembled
    EXPECT_TRUE(r.sink.calls.empty());
    EXPECT_FALSE(msi_core_rx_in_delivery(&r.rx));
}

TEST(Delivery, SmallBufferHandsOnEveryBlock) {
    // A sample buffer of one block: a piece of five blocks arrives in five callbacks, in order.
    Rx r(4, 504);
    r.synced(0);
    const Bytes stream = format4Blocks(0, {1, 2, 3, 4, 5});
    EXPECT_EQ(r.deliver(stream), 5u * 504);
    EXPECT_EQ(r.sink.calls, (std::vector<size_t>(5, 504)));
    for (int b = 0; b < 5; ++b) {
        EXPECT_EQ(r.sink.data[b * 1008], 256 * (b + 1));
    }
}

TEST(Delivery, GapsAndResyncsArePublished) {
    Rx r(1, 252 * 4);
    r.synced(0);
    Bytes stream(3 * 1024, 0);
    putCounter(&stream[0], 0);
    putCounter(&stream[1024], 252 + 504);  // two blocks missing
    putCounter(&stream[2048], 252);        // back again
    EXPECT_EQ(r.deliver(stream), 3u * 252);
    const msi_stats_t s = r.stats();
    EXPECT_EQ(s.samples_lost, 504u);
    EXPECT_EQ(s.gap_events, 1u);
    EXPECT_EQ(s.resyncs, 1u);
}

TEST(Delivery, SettleHoldDropsBlocksSampledBeforeTheDeadline) {
    Rx r(4, 504 * 8);
    r.synced(0);
    const double rate = r.rx.rate_sps;  // 12.096 MS/s: 504 pairs = 41,666.7 ns
    const auto blockNs = [&](int b) { return static_cast<uint64_t>(504.0 * b / rate * 1e9); };
    const uint64_t t0 = 5'000'000'000;
    const Bytes stream = format4Blocks(0, std::vector<int8_t>(8, 9));

    // While the retune runs every block is held.
    msi_core_rx_set_deadline(&r.rx, MSI_CORE_HOLD_RETUNING);
    r.rx.clock.completion_ns = t0 + blockNs(2);
    EXPECT_EQ(r.deliver(stream, 0, 2048), 0u);
    EXPECT_EQ(msi_core_rx_hold_dropped(&r.rx), 2u * 504);

    // The first piece placed block b's last sample at t0 + blockNs(b + 1). A deadline inside
    // block 4: blocks 2 and 3 end before it and are held; block 4 ends after it, so the hold
    // ends there and blocks 4 to 7 are delivered.
    msi_core_rx_set_deadline(&r.rx, t0 + blockNs(4) + 20'000);
    r.rx.clock.completion_ns = t0 + blockNs(8);
    EXPECT_EQ(r.deliver(stream, 2048), 4u * 504);
    EXPECT_EQ(msi_core_rx_hold_dropped(&r.rx), 4u * 504);
    EXPECT_EQ(msi_core_rx_deadline(&r.rx), 0u);  // the hold ended
    EXPECT_EQ(r.sink.calls, (std::vector<size_t>{4 * 504}));
    // Held blocks still pass the sequence check: nothing counts as lost.
    EXPECT_EQ(r.stats().gap_events, 0u);
}

// The clock estimate follows the stream before any retune: blocks sampled before a hold's
// deadline are held however late they arrive after it.
TEST(Delivery, SettleHoldUsesTheEstimateFromBeforeTheRetune) {
    Rx r(4, 504 * 8);
    r.synced(0);
    const double rate = r.rx.rate_sps;
    const auto blockNs = [&](int b) { return static_cast<uint64_t>(504.0 * b / rate * 1e9); };
    const uint64_t t0 = 5'000'000'000;
    const Bytes stream = format4Blocks(0, std::vector<int8_t>(8, 9));

    // Blocks 0 and 1 arrive on time, with no hold pending.
    r.rx.clock.completion_ns = t0 + blockNs(2);
    EXPECT_EQ(r.deliver(stream, 0, 2048), 2u * 504);

    // A retune; the hold ends inside block 4. Blocks 2 to 7 arrive together 5 ms late: 2 and 3
    // were sampled before the deadline and are held, though they came after it.
    msi_core_rx_set_deadline(&r.rx, t0 + blockNs(4) + 20'000);
    r.rx.clock.completion_ns = t0 + blockNs(8) + 5'000'000;
    EXPECT_EQ(r.deliver(stream, 2048), 4u * 504);
    EXPECT_EQ(msi_core_rx_hold_dropped(&r.rx), 2u * 504);
    EXPECT_EQ(msi_core_rx_deadline(&r.rx), 0u);
}

// A hold ends no earlier than the stream's count allows, however late the blocks arrive and so
// however late the estimate dates them. Format 4 blocks (504 pairs, 41.7 us each) arrive in pieces
// of eight, each `late` after its last sample, for 0.6 s; then a retune comes at a moment when
// `backlog` blocks sampled before it are still to arrive. The hold lets `holdBlocks` blocks pass
// after the retune, and its deadline lies `settleBlocks` after it by the samples' true time.
TEST(Delivery, SettleHoldEndsNoEarlierThanTheStreamCount) {
    struct Row {
        const char* name;
        uint64_t lateNs;
        uint32_t backlog;
        uint32_t settleBlocks;
        uint32_t holdBlocks;
        uint32_t firstDelivered;  // counted from the first block to arrive after the retune
    };
    // on_time: nothing sampled before the retune is still to come, and the count ends the hold.
    // late_10_ms: 240 blocks sampled before the retune are still to come, and the estimate dates
    // every block 10 ms late, so by the deadline alone the hold would end 240 blocks early; the
    // count holds them back. deadline_beyond_the_count: the deadline ends the hold.
    const Row rows[] = {
        {"on_time",                   20'000,     0,   60,  80,  80 },
        {"late_10_ms",                10'000'000, 240, 60,  300, 300},
        {"deadline_beyond_the_count", 20'000,     0,   200, 80,  200},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rx r(4, 504 * 8);
        r.synced(0);
        const uint64_t t0 = 5'000'000'000;
        const auto sampledNs = [&](uint32_t block) {
            return t0 + static_cast<uint64_t>(504.0 * block / r.rx.rate_sps * 1e9);
        };
        uint32_t next = 0;  // the next block to arrive
        uint32_t firstDelivered = UINT32_MAX;
        const auto piece = [&] {
            const Bytes b = format4Blocks(next * 504, std::vector<int8_t>(8, 9));
            r.rx.clock.completion_ns = sampledNs(next + 8) + row.lateNs;
            const size_t got = r.deliver(b);
            if (firstDelivered == UINT32_MAX && got > 0) {
                firstDelivered = next + 8 - static_cast<uint32_t>(got / 504);
            }
            next += 8;
        };
        while (sampledNs(next) < t0 + 600'000'000) {
            piece();
        }
        const uint32_t retuned = next;
        // 30 us into the block: the estimate places each block's end 20 us after its last sample.
        const uint64_t deadline = sampledNs(retuned + row.backlog + row.settleBlocks) + 30'000;
        msi_core_rx_set_hold(&r.rx, deadline, uint64_t{row.holdBlocks} * 504);
        firstDelivered = UINT32_MAX;
        while (msi_core_rx_deadline(&r.rx) != 0 && next < retuned + 1000) {
            piece();
        }
        ASSERT_NE(firstDelivered, UINT32_MAX);
        EXPECT_EQ(firstDelivered - retuned, row.firstDelivered);
        EXPECT_EQ(msi_core_rx_hold_dropped(&r.rx), uint64_t{row.firstDelivered} * 504);
    }
}

// What the delivery path counts as a disturbance, on a stream of format 4 blocks (12.096 MS/s,
// 504 pairs a block) delivered eight blocks a piece, each piece arriving `late` after its last
// sample. The estimate begins with the first piece; `established` streams 0.6 s before anything
// else happens.
TEST(Delivery, DisturbancesAreCountedWhereTheSamplesMayNotBeWhole) {
    struct Stream {
        Rx r{4, 504 * 16};
        uint32_t next = 0;  // counter of the next block
        const uint64_t t0 = 5'000'000'000;
        uint64_t sampledNs(uint32_t counter) const {
            return t0 + static_cast<uint64_t>(counter / r.rx.rate_sps * 1e9);
        }
        // Eight blocks from the counter `next` (plus `skip` pairs), arriving `late` after their
        // last sample.
        size_t piece(uint64_t late, int64_t skip = 0) {
            next = static_cast<uint32_t>(next + skip);
            const Bytes b = format4Blocks(next, std::vector<int8_t>(8, 9));
            next += 8 * 504;
            r.rx.clock.completion_ns = sampledNs(next) + late;
            return r.deliver(b);
        }
        void established(uint64_t late) {
            while (sampledNs(next) < t0 + 600'000'000) {
                piece(late);
            }
        }
        // A retune whose hold ends two blocks into the next piece, by the samples' true time and
        // by the stream's count.
        void retune() { msi_core_rx_set_hold(&r.rx, sampledNs(next + 2 * 504) - 1000, 2 * 504); }
        uint64_t count() const { return msi_core_rx_disturbances(&r.rx); }
    };
    constexpr uint64_t kOnTime = 20'000;  // 20 us after the last sample
    struct Row {
        const char* name;
        std::function<void(Stream&)> run;
        uint64_t disturbances;
    };
    const Row rows[] = {
        {"contiguous_stream",
         [](Stream& s) {
             s.piece(kOnTime);
             s.piece(kOnTime);
         }, 0},
        {"blocks_missing",
         [](Stream& s) {
             s.piece(kOnTime);
             s.piece(kOnTime, 2 * 504);
         }, 1},
        {"counter_steps_back",
         [](Stream& s) {
             s.piece(kOnTime);
             s.piece(kOnTime, -4 * 504);
         }, 1},
 // Blocks missing while held are of the tuning before: the run after the hold is whole.
        {"blocks_missing_while_held",
         [](Stream& s) {
             s.established(kOnTime);
             const uint64_t before = s.count();
             msi_core_rx_set_deadline(&s.r.rx, MSI_CORE_HOLD_RETUNING);
             s.piece(kOnTime, 4 * 504);
             s.retune();
             s.piece(kOnTime);
             s.piece(kOnTime);
             EXPECT_EQ(msi_core_rx_deadline(&s.r.rx), 0u);
             EXPECT_EQ(s.count(), before);
         }, 0},
        {"hold_on_an_established_estimate",
         [](Stream& s) {
             s.established(kOnTime);
             s.retune();
             s.piece(kOnTime);
             s.piece(kOnTime);
             EXPECT_EQ(msi_core_rx_deadline(&s.r.rx), 0u);
         }, 0},
 // 0.1 s of stream: the estimate has had few arrivals to go by, but the hold ends by the
  // stream's count as well.
        {"hold_on_a_young_estimate",
         [](Stream& s) {
             while (s.sampledNs(s.next) < s.t0 + 100'000'000) {
                 s.piece(kOnTime);
             }
             s.retune();
             s.piece(kOnTime);
             EXPECT_EQ(msi_core_rx_deadline(&s.r.rx), 0u);
         }, 0},
        {"retune_that_could_not_wait",
         [](Stream& s) {
             s.established(kOnTime);
             s.retune();
             msi_core_rx_taint_hold(&s.r.rx);
             s.piece(kOnTime);
             s.piece(kOnTime);
         }, 1},
 // Every arrival 3 ms late for 0.6 s, then on time again: the estimate dates the blocks 3 ms
  // late, so its deadline alone would end the hold at once; the count ends it where it
  // should.
        {"estimate_late_when_the_hold_ended",
         [](Stream& s) {
             s.established(3'000'000);
             s.retune();
             s.piece(3'000'000);
             EXPECT_EQ(msi_core_rx_deadline(&s.r.rx), 0u);
             s.piece(kOnTime);
             s.piece(kOnTime);
         }, 0},
        {"estimate_steps_down_without_a_hold",
         [](Stream& s) {
             s.established(3'000'000);
             s.piece(kOnTime);
         }, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Stream s;
        s.r.synced(0);
        // The stream's start counts once: what follows it does not follow what came before.
        ASSERT_EQ(s.count(), 1u);
        row.run(s);
        EXPECT_EQ(s.count() - 1, row.disturbances);
    }
}

// Format 1 blocks carrying a tone: values must be multiples of 4 to survive the 14-bit packing.
Bytes format1Blocks(uint32_t first, const std::vector<int16_t>& iq) {
    const size_t blocks = iq.size() / 504;
    Bytes out(blocks * MSI_CORE_BLOCK_BYTES, 0);
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t* block = &out[b * MSI_CORE_BLOCK_BYTES];
        putCounter(block, first + static_cast<uint32_t>(b) * 252);
        for (size_t k = 0; k < 504; ++k) {
            const uint16_t word = static_cast<uint16_t>(iq[b * 504 + k]) >> 2;
            block[16 + 2 * k] = static_cast<uint8_t>(word);
            block[17 + 2 * k] = static_cast<uint8_t>(word >> 8);
        }
    }
    return out;
}

TEST(Delivery, IqCorrectionLearnsOnTheStreamAndCorrectsIt) {
    constexpr double kPi = 3.14159265358979323846;
    const size_t blocks = 1100;  // just over 262,144 pairs of format 1
    std::vector<int16_t> iq(blocks * 504);
    for (size_t n = 0; n < blocks * 252; ++n) {
        const double th = 2 * kPi * static_cast<double>(n) / 64;
        const double i0 = 6000 * std::cos(th);
        const double q0 = 6000 * std::sin(th);
        iq[2 * n] = static_cast<int16_t>(4 * std::lround((i0 + 400) / 4));
        iq[2 * n + 1] = static_cast<int16_t>(4 * std::lround((0.8 * q0 + 0.1 * i0 - 200) / 4));
    }
    const Bytes stream = format1Blocks(0, iq);
    Rx r(1, msi_core_rx_buffer_pairs(16 * 1024));
    r.synced(0);
    msi_core_rx_set_iq_correction(&r.rx, 1);
    for (size_t at = 0; at < stream.size(); at += 16 * 1024) {
        r.deliver(stream, at, 16 * 1024);
    }
    ASSERT_TRUE(r.rx.iq.valid);
    EXPECT_NEAR(r.rx.iq.dc_i, 400, 2);
    EXPECT_NEAR(r.rx.iq.dc_q, -200, 2);
    // The last 16 blocks were delivered after the update: centred, uncorrelated, equal power.
    const size_t tail = 16 * 504;
    double si = 0, sq = 0, sii = 0, sqq = 0, siq = 0;
    for (size_t k = r.sink.data.size() - tail; k < r.sink.data.size(); k += 2) {
        const double i = r.sink.data[k];
        const double q = r.sink.data[k + 1];
        si += i;
        sq += q;
        sii += i * i;
        sqq += q * q;
        siq += i * q;
    }
    const double n = tail / 2.0;
    EXPECT_NEAR(si / n, 0, 3);
    EXPECT_NEAR(sq / n, 0, 3);
    EXPECT_NEAR(siq / n / (sii / n), 0, 5e-3);
    EXPECT_NEAR(sqq / sii, 1, 5e-3);
    // The AGC's level sums saw the corrected pairs.
    msi_level_sums_t levels{};
    msi_core_rx_take_levels(&r.rx, &levels);
    EXPECT_EQ(levels.count, 2 * r.stats().samples);
    msi_core_rx_take_levels(&r.rx, &levels);
    EXPECT_EQ(levels.count, 0u);
}

// Random bytes in random piece sizes, with the hold switched at random: whatever arrives, the
// path stays within its buffers (ASan/UBSan watch this in CI) and its counts agree.
TEST(DeliveryFuzz, RandomBytesInRandomPieces) {
    for (uint32_t format = 1; format <= 4; ++format) {
        SCOPED_TRACE(format);
        std::mt19937 rng(1000 + format);
        const size_t bufferPairs = 504 + rng() % 3000;
        Rx r(format, bufferPairs);
        Bytes data(1 << 20);
        for (uint8_t& b : data) {
            b = static_cast<uint8_t>(rng());
        }
        // Small counters now and then, so that some blocks sync and get through.
        for (size_t at = 0; at + 4 <= data.size(); at += 1024) {
            if (rng() % 2) {
                putCounter(&data[at], rng() % 2000000);
            }
        }
        size_t delivered = 0;
        size_t at = 0;
        while (at < data.size()) {
            const size_t len = std::min<size_t>(rng() % 5000, data.size() - at);
            if (rng() % 50 == 0) {
                msi_core_rx_set_hold(&r.rx, rng() % 2 ? MSI_CORE_HOLD_RETUNING : rng(),
                                     rng() % 20000);
            }
            r.rx.clock.completion_ns = rng();
            delivered += msi_core_rx_deliver(&r.rx, data.data() + at, len);
            ASSERT_LT(r.rx.fill, MSI_CORE_BLOCK_BYTES);
            at += len;
        }
        EXPECT_EQ(r.stats().samples, delivered);
        size_t fromCalls = 0;
        for (size_t pairs : r.sink.calls) {
            ASSERT_EQ(pairs % msi_core_pairs_per_block(format), 0u);
            ASSERT_LE(pairs, bufferPairs);
            fromCalls += pairs;
        }
        EXPECT_EQ(fromCalls, delivered);
        // Values unpacked from 14-, 12- and 10-bit fields carry their scale in the low bits.
        const int16_t lowMask = format == 1 ? 3 : format == 2 ? 15 : format == 4 ? 255 : 0;
        for (int16_t v : r.sink.data) {
            ASSERT_EQ(v & lowMask, 0);
        }
    }
}

// Whole blocks whose counters jump anywhere: every block is accounted for exactly once as
// stale, start-up or delivered.
TEST(DeliveryFuzz, CountersJumpingAnywhere) {
    for (uint32_t format = 1; format <= 4; ++format) {
        SCOPED_TRACE(format);
        std::mt19937 rng(77 + format);
        const uint32_t ppb = msi_core_pairs_per_block(format);
        Rx r(format, ppb * 4);
        const size_t blocks = 4000;
        Bytes data(blocks * MSI_CORE_BLOCK_BYTES);
        uint32_t counter = rng() % 3000000;  // may start stale
        for (size_t b = 0; b < blocks; ++b) {
            uint8_t* block = &data[b * MSI_CORE_BLOCK_BYTES];
            for (size_t k = 4; k < MSI_CORE_BLOCK_BYTES; ++k) {
                block[k] = static_cast<uint8_t>(rng());
            }
            // Rare enough jumps that start-up countdowns sometimes finish.
            switch (rng() % 80) {
                case 0:
                    // Anywhere at all, or low enough that an unsynced tracker takes it.
                    counter = rng() % 2 ? static_cast<uint32_t>(rng()) : rng() % 1000000;
                    break;
                case 1:
                    counter -= rng() % 100000;  // backward
                    break;
                case 2:
                    counter += rng() % 100000;  // forward
                    break;
                default:
                    counter += ppb;  // in sequence
            }
            putCounter(block, counter);
        }
        size_t at = 0;
        while (at < data.size()) {
            const size_t len = std::min<size_t>(1 + rng() % 4096, data.size() - at);
            r.deliver(data, at, len);
            at += len;
        }
        const msi_stats_t s = r.stats();
        EXPECT_EQ(s.stale_blocks + s.startup_blocks + s.samples / ppb, blocks);
        EXPECT_EQ(s.samples % ppb, 0u);
        EXPECT_GT(s.gap_events, 0u);
        EXPECT_GT(s.resyncs, 0u);
    }
}

}  // namespace

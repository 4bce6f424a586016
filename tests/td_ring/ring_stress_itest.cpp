// SPDX-License-Identifier: MIT
// One producer and one consumer thread on a small ring: every float the consumer reads must be
// exactly the floats the producer stored, in order, and stored + dropped must account for every
// float offered. Run under ThreadSanitizer in CI.
#include <atomic>
#include <cstdint>
#include <random>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "td_ring.h"

namespace {

// Counting values stay exact in a float below 2^24.
constexpr uint32_t kTotal = 3'000'000;

struct Range {
    uint32_t first;
    uint32_t count;
};

TEST(TdRingStress, ProducerAndConsumerThreadsKeepOrderAndCounts) {
    td_ring_t* ring = td_ring_create(4096);
    ASSERT_NE(ring, nullptr);

    std::atomic<bool> producerDone{false};
    std::vector<Range> stored;  // producer-owned until join
    uint64_t producerDropped = 0;

    std::thread producer([&] {
        std::mt19937 rng(12345);
        std::uniform_int_distribution<uint32_t> size(1, 1500);
        std::vector<float> chunk;
        uint32_t next = 0;
        while (next < kTotal) {
            const uint32_t n = std::min(size(rng), kTotal - next);
            chunk.resize(n);
            for (uint32_t i = 0; i < n; ++i) {
                chunk[i] = static_cast<float>(next + i);
            }
            const size_t got = td_ring_write(ring, chunk.data(), n);
            if (got > 0) {
                stored.push_back({next, static_cast<uint32_t>(got)});
            }
            producerDropped += n - got;
            next += n;
            if (rng() % 8 == 0) {
                std::this_thread::yield();  // let the ring drain now and then
            }
        }
        producerDone.store(true, std::memory_order_release);
    });

    std::vector<float> received;
    received.reserve(kTotal);
    std::thread consumer([&] {
        std::mt19937 rng(999);
        std::uniform_int_distribution<size_t> size(1, 3000);
        std::vector<float> buf(3000);
        uint64_t lastAvailable = 0;
        for (;;) {
            const bool done = producerDone.load(std::memory_order_acquire);
            const uint64_t avail = td_ring_available(ring);
            // Between two calls of the consumer the count can only grow.
            EXPECT_GE(avail, lastAvailable);
            const size_t got = td_ring_read(ring, buf.data(), size(rng));
            received.insert(received.end(), buf.begin(), buf.begin() + got);
            lastAvailable = avail > got ? avail - got : 0;
            if (got == 0 && done && td_ring_available(ring) == 0) {
                break;
            }
        }
    });

    producer.join();
    consumer.join();

    EXPECT_EQ(td_ring_dropped(ring), producerDropped);
    std::vector<float> want;
    want.reserve(kTotal);
    for (const Range& r : stored) {
        for (uint32_t i = 0; i < r.count; ++i) {
            want.push_back(static_cast<float>(r.first + i));
        }
    }
    EXPECT_EQ(received.size() + producerDropped, uint64_t{kTotal});
    ASSERT_EQ(received.size(), want.size());
    for (size_t i = 0; i < want.size(); ++i) {
        if (received[i] != want[i]) {
            FAIL() << "first difference at " << i << ": " << received[i] << " != " << want[i];
        }
    }
    td_ring_destroy(ring);
}

TEST(TdRingStress, ReceiveCallbackFromProducerThread) {
    // The USB thread's path: interleaved 16-bit pairs through td_ring_rx_callback into a ring
    // large enough that nothing is dropped while the consumer keeps up.
    td_ring_t* ring = td_ring_create(1 << 16);
    ASSERT_NE(ring, nullptr);
    constexpr uint32_t kPairs = 400'000;
    std::atomic<bool> done{false};
    std::thread producer([&] {
        std::vector<int16_t> iq(2 * 504);
        uint32_t sent = 0;
        while (sent < kPairs) {
            if (td_ring_available(ring) + iq.size() > (1 << 16)) {
                std::this_thread::yield();  // emulate a reader that keeps up: wait for room
                continue;
            }
            for (uint32_t k = 0; k < 504; ++k) {
                iq[2 * k] = static_cast<int16_t>((sent + k) & 0x7FFF);
                iq[2 * k + 1] = static_cast<int16_t>(-static_cast<int32_t>((sent + k) & 0x7FFF));
            }
            td_ring_rx_callback(iq.data(), 504, ring);
            sent += 504;
        }
        done.store(true, std::memory_order_release);
    });
    uint32_t seen = 0;
    bool ordered = true;
    std::vector<float> buf(8192);
    for (;;) {
        const bool finished = done.load(std::memory_order_acquire);
        const size_t got = td_ring_read(ring, buf.data(), buf.size());
        EXPECT_EQ(got % 2, 0u);  // whole pairs in, an even-sized read out
        for (size_t i = 0; i < got; i += 2) {
            const float want = static_cast<float>(seen & 0x7FFF) / 32768.0f;
            ordered = ordered && buf[i] == want && buf[i + 1] == -want;
            ++seen;
        }
        if (got == 0 && finished && td_ring_available(ring) == 0) {
            break;
        }
    }
    producer.join();
    EXPECT_TRUE(ordered);
    EXPECT_EQ(seen, (kPairs + 503) / 504 * 504);
    EXPECT_EQ(td_ring_dropped(ring), 0u);
    td_ring_destroy(ring);
}

}  // namespace

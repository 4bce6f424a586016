// SPDX-License-Identifier: MIT
// The delivery path's shared flags under two threads, as the driver uses them: the USB thread
// delivers while another thread retunes (deadline, wait for the delivery in progress), pauses
// delivery as a restart does (accept-data off, wait), toggles I/Q correction and reads the
// statistics. Run under ThreadSanitizer in CI.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "msi_core.h"

namespace {

struct Counter {
    std::atomic<uint64_t> pairs{0};
    static void callback(const int16_t*, size_t pairs, void* user) {
        static_cast<Counter*>(user)->pairs.fetch_add(pairs, std::memory_order_relaxed);
    }
};

TEST(DeliveryThreads, RetunesAndPausesWhileDelivering) {
    std::vector<int16_t> buffer(2 * msi_core_rx_buffer_pairs(8192));
    Counter counter;
    msi_core_rx_t rx{};
    msi_core_rx_init(&rx);
    rx.format = 4;
    rx.rate_sps = 12096000;
    rx.callback = &Counter::callback;
    rx.user = &counter;
    rx.buffer = buffer.data();
    rx.buffer_pairs = buffer.size() / 2;
    msi_core_rx_restart(&rx);
    msi_core_rx_set_accept(&rx, 1);

    std::atomic<bool> stop{false};
    std::atomic<uint64_t> returned{0};
    std::thread usb([&] {
        // Packets of 3 blocks with counters running on, as the bridge sends them.
        std::vector<uint8_t> packet(3 * MSI_CORE_BLOCK_BYTES, 0x11);
        uint32_t counter = 0;
        while (!stop.load(std::memory_order_relaxed)) {
            for (size_t b = 0; b < 3; ++b, counter += 504) {
                for (int k = 0; k < 4; ++k) {
                    packet[b * MSI_CORE_BLOCK_BYTES + k] = static_cast<uint8_t>(counter >> (8 * k));
                }
            }
            rx.clock.completion_ns = msi_core_monotonic_ns();
            returned.fetch_add(msi_core_rx_deliver(&rx, packet.data(), packet.size()),
                               std::memory_order_relaxed);
        }
    });

    // Let the stream get past its start-up first: the counters run on during a pause, and a
    // tracker not yet synced would take them for a stale stream.
    while (!msi_core_rx_data_arrived(&rx)) {
        std::this_thread::yield();
    }
    bool pausedCleanly = true;
    for (int round = 0; round < 200; ++round) {
        // Retune with the hold: hold everything, wait for the delivery in progress, settle.
        msi_core_rx_set_deadline(&rx, MSI_CORE_HOLD_RETUNING);
        for (int k = 0; k < 20000 && msi_core_rx_in_delivery(&rx); ++k) {
            std::this_thread::sleep_for(std::chrono::microseconds(5));
        }
        msi_core_rx_set_deadline(&rx, msi_core_monotonic_ns() + 50'000);
        msi_core_rx_set_iq_correction(&rx, round % 2);
        msi_stats_t s{};
        msi_core_rx_stats(&rx, &s);
        (void)msi_core_rx_hold_dropped(&rx);
        (void)msi_core_rx_last_data_ms(&rx);
        (void)msi_core_rx_data_arrived(&rx);
        if (round % 20 == 0) {
            // Pause as a restart does: once accept-data is off and no delivery runs, no callback
            // may follow until it is on again.
            msi_core_rx_set_accept(&rx, 0);
            while (msi_core_rx_in_delivery(&rx)) {
                std::this_thread::yield();
            }
            const uint64_t before = counter.pairs.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            pausedCleanly = pausedCleanly && counter.pairs.load() == before;
            msi_core_rx_set_accept(&rx, 1);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    stop.store(true);
    usb.join();

    EXPECT_TRUE(pausedCleanly);
    msi_stats_t s{};
    msi_core_rx_stats(&rx, &s);
    EXPECT_EQ(s.samples, counter.pairs.load());
    EXPECT_EQ(s.samples, returned.load());
    EXPECT_GT(s.samples, 0u) << "startup " << s.startup_blocks << " stale " << s.stale_blocks
                             << " resyncs " << s.resyncs << " gaps " << s.gap_events;
    EXPECT_GT(msi_core_rx_hold_dropped(&rx), 0u);
}

}  // namespace

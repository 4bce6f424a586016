// SPDX-License-Identifier: MIT
// The highest rate (12.096 MS/s, 8-bit format) into the sample ring with a consumer draining it:
// nothing may be lost on the way, neither by the bridge's counters nor by the ring.
#include <thread>

#include <td_ring.h>

#include "driver_fixture.h"

#ifndef SOAK_SECONDS
#define SOAK_SECONDS 1.0
#endif

using namespace drivertest;

class Soak : public EmulatedReceiver {};

TEST_F(Soak, FullRateIntoTheRing) {
    // A silent scene: what the driver does per block does not depend on the values, and the
    // emulated receiver then costs next to nothing on the USB thread (it must keep real time
    // under the sanitizers too).
    msiemu::setScene(m_id, msiemu::Scene{});
    open();
    ASSERT_EQ(msi_set_sample_rate(m_dev, 12'096'000), MSI_OK);
    ASSERT_EQ(msi_get_format(m_dev), 4u);
    td_ring_t* ring = td_ring_create(1u << 24);  // about 0.7 s of I/Q at this rate
    ASSERT_NE(ring, nullptr);
    std::atomic<bool> running{true};
    std::atomic<uint64_t> consumed{0};
    std::thread consumer([&] {
        std::vector<float> buf(65'536);
        while (running.load() || td_ring_available(ring) > 0) {
            size_t n = td_ring_read(ring, buf.data(), buf.size());
            consumed += n;
            if (n == 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        }
    });
    ASSERT_EQ(msi_start_rx(m_dev, td_ring_rx_callback, ring), MSI_OK);
    const uint64_t wanted = static_cast<uint64_t>(12'096'000 * SOAK_SECONDS);
    EXPECT_TRUE(waitFor([&] { return stats().samples >= wanted; },
                        std::chrono::milliseconds(static_cast<int>(SOAK_SECONDS * 20'000))));
    ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
    running = false;
    consumer.join();
    msi_stats_t s = stats();
    EXPECT_EQ(s.samples_lost, 0u);
    EXPECT_EQ(s.gap_events, 0u);
    EXPECT_EQ(s.usb_errors, 0u);
    EXPECT_EQ(s.startup_blocks, 33u);
    EXPECT_EQ(td_ring_dropped(ring), 0u);
    EXPECT_EQ(consumed.load(), 2 * s.samples);
    EXPECT_EQ(s.samples, (msiemu::state(m_id).blocksSent - 33) * 504);
    td_ring_destroy(ring);
}

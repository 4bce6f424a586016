// SPDX-License-Identifier: MIT
// The driver on the machine's own libusb. Build machines have no receiver attached (often no
// USB at all): listing finds none and the monitor starts, reports nothing and stops.
#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "msi2500.h"

namespace {
std::atomic<int> g_reports{0};
void onHotplug(int, const msi_device_info_t*, void*) {
    ++g_reports;
}
}  // namespace

TEST(RealLibusb, NoReceiverAttached) {
    msi_device_info_t info[4]{};
    int found = msi_list_devices(info, 4);
    if (found > 0) {
        GTEST_SKIP() << "a receiver is attached to this machine";
    }
    EXPECT_EQ(found, 0);
    EXPECT_EQ(msi_device_count(), 0);
    msi_device_t* dev = nullptr;
    EXPECT_EQ(msi_open(&dev, 0), MSI_ERR_NOT_FOUND);
    EXPECT_EQ(dev, nullptr);

    msi_monitor_t* mon = nullptr;
    ASSERT_EQ(msi_monitor_start(&mon, onHotplug, nullptr), MSI_OK);
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    msi_monitor_stop(mon);
    EXPECT_EQ(g_reports.load(), 0);
}

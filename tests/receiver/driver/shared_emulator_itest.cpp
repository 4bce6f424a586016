// SPDX-License-Identifier: MIT
// The driver linked against the system's libusb-1.0.so.0, run with the emulator's drop-in
// library on LD_LIBRARY_PATH and a scene file: what a user does to try the program without a
// receiver.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include <gtest/gtest.h>

#include "msi2500.h"

namespace {
std::atomic<uint64_t> g_pairs{0};
void onSamples(const int16_t*, size_t pairs, void*) {
    g_pairs += pairs;
}
}  // namespace

TEST(SharedEmulator, SceneFileReceivers) {
    ASSERT_NE(std::getenv("SONDRELIX_EMULATOR_SCENE"), nullptr);
    msi_device_info_t info[4]{};
    ASSERT_EQ(msi_list_devices(info, 4), 2);
    EXPECT_STREQ(info[0].path, "20-1.3");
    EXPECT_STREQ(info[1].path, "20-2");

    msi_device_t* dev = nullptr;
    ASSERT_EQ(msi_open_path(&dev, "20-1.3"), MSI_OK);
    ASSERT_EQ(msi_start_rx(dev, onSamples, nullptr), MSI_OK);
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    float rms = -120.0f;
    while ((g_pairs.load() < 200'000 || rms <= -120.0f) && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        msi_get_level(dev, &rms, nullptr);
    }
    EXPECT_GE(g_pairs.load(), 200'000u);
    // The -80 dB tone at the default 50 dB gain: -30 dBFS amplitude, about -33 dBFS RMS.
    EXPECT_NEAR(rms, -33.0f, 2.0f);
    EXPECT_EQ(msi_stop_rx(dev), MSI_OK);
    msi_close(dev);
}

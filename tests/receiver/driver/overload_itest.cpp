// SPDX-License-Identifier: MIT
// The emulated receiver clips where a real one would: at the scanner's 60 dB gain the overload
// scene drives it to full scale, while the demo scene, the band at the level a small antenna
// gives, never reaches it in any hop of its broadcast band.
#include <cstdlib>
#include <string>

#include "driver_fixture.h"

using namespace drivertest;

namespace {

// Pairs with I or Q at the converter's full scale, after the tuner has settled.
struct ClipCounter {
    std::atomic<uint64_t> pairs{0};
    std::atomic<uint64_t> clipped{0};

    static void callback(const int16_t* iq, size_t n, void* user) {
        auto* self = static_cast<ClipCounter*>(user);
        uint64_t clipped = 0, settled = 0;
        for (size_t k = 0; k < n; ++k) {
            const int i = iq[2 * k], q = iq[2 * k + 1];
            if (i == msiemu::kUnsettledMarker && q == msiemu::kUnsettledMarker) {
                continue;
            }
            ++settled;
            clipped += std::abs(i) >= 32700 || std::abs(q) >= 32700;
        }
        self->pairs += settled;
        self->clipped += clipped;
    }
};

// Share of the pairs at full scale, streaming at the scanner's 7.2 MS/s and 60 dB gain tuned to
// centreHz.
double clippedShare(const std::string& scene, uint64_t centreHz) {
    std::string error;
    EXPECT_TRUE(msiemu::loadSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/" + scene, &error))
        << error;
    msi_device_t* dev = nullptr;
    EXPECT_EQ(msi_open(&dev, 0), MSI_OK);
    if (dev == nullptr) {
        return -1.0;
    }
    EXPECT_EQ(msi_set_sample_rate(dev, 7'200'000), MSI_OK);
    EXPECT_EQ(msi_set_gain(dev, 60), MSI_OK);
    EXPECT_EQ(msi_set_frequency(dev, centreHz), MSI_OK);
    ClipCounter counter;
    EXPECT_EQ(msi_start_rx(dev, ClipCounter::callback, &counter), MSI_OK);
    EXPECT_TRUE(waitFor([&] { return counter.pairs.load() > 500'000; }));
    msi_stop_rx(dev);
    msi_close(dev);
    return static_cast<double>(counter.clipped.load())
           / static_cast<double>(std::max<uint64_t>(counter.pairs.load(), 1));
}

}  // namespace

TEST(Overload, TheOverloadSceneClipsTheDemoSceneNever) {
    // The scanner's four hops over 88-108 MHz.
    const uint64_t hops[] = {90'858'000, 96'474'000, 102'090'000, 107'706'000};
    for (uint64_t hop : hops) {
        SCOPED_TRACE(hop);
        EXPECT_EQ(clippedShare("demo.scene", hop), 0.0);
    }
    EXPECT_GT(clippedShare("overload.scene", 107'706'000), 0.05);
    EXPECT_EQ(msiemu::misuses(), 0);
}

// SPDX-License-Identifier: MIT
// The scanner on the real driver and sample ring, with the emulated receiver behind libusb: what
// the engine does when it starts a scan.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "msi2500.h"
#include "msi_emulator.h"
#include "scanner_fixtures_scan.h"
#include "td_ring.h"

namespace {

// One emulated receiver with a strong carrier on 145.5 MHz over noise, opened through the driver
// at 7.2 MHz and streaming into a sample ring, with a scanner over the 2 m band attached to both
// (from the environment and the driver, as the engine makes it). Everything is stopped and closed
// when it goes, whatever the test found.
class ScanRig {
public:
    ScanRig() = default;
    ScanRig(const ScanRig&) = delete;
    ScanRig& operator=(const ScanRig&) = delete;
    ~ScanRig() { close(); }

    // Opens the receiver and starts the stream and the scan; wrap in ASSERT_NO_FATAL_FAILURE.
    void start() {
        msiemu::reset();
        id = msiemu::addDevice(msiemu::DeviceSpec{});
        msiemu::Scene scene;
        scene.sources.push_back(msiemu::makeTone(145'500'000.0, -30.0));
        scene.sources.push_back(msiemu::makeNoise(-75.0, 3));
        msiemu::setScene(id, scene);

        ASSERT_EQ(msi_open(&dev, 0), MSI_OK);
        ASSERT_EQ(msi_set_sample_rate(dev, 7'200'000), MSI_OK);
        msi_set_gain(dev, 0);
        ring = td_ring_create(1u << 22);
        ASSERT_NE(ring, nullptr);

        scan.attach(dev, ring);
        scan.plan(scannertest::presets({QStringLiteral("ham2m")}));
        scan.onSweep = [this](const SweepReport&) { sweeps.fetch_add(1); };
        ASSERT_EQ(msi_start_rx(dev, td_ring_rx_callback, ring), MSI_OK);
        ASSERT_TRUE(scan.start());
    }

    // Waits until `done` holds; false if it never did (a hung scan, not a slow one: the bound is
    // far beyond any busy machine's sweeps).
    static bool waitUntil(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    bool waitForSweeps(int n) const {
        return waitUntil([&] { return sweeps.load() >= n; });
    }
    // Waits until the carrier has been heard in `n` sweeps. A sweep whose samples were disturbed
    // (a busy machine drops some) observes nothing, so sweeps alone do not say it.
    bool waitForHits(int n) const {
        return waitUntil([&] {
            const auto snap = scan.snapshot();
            const auto carrier = findCarrier(snap.activeSignals);
            return carrier != snap.activeSignals.end() && carrier->hits >= n;
        });
    }

    static std::vector<ActiveSignal>::const_iterator findCarrier(
        const std::vector<ActiveSignal>& signals) {
        return std::find_if(signals.begin(), signals.end(),
                            [](const ActiveSignal& s) { return s.frequency == 145'500'000; });
    }

    // Stops the scan and the stream and closes the receiver, in the engine's order.
    void close() {
        scan.stop();
        if (id >= 0) {
            msiemu::setFaults(id, msiemu::Faults{});
        }
        if (dev != nullptr) {
            msi_stop_rx(dev);
            msi_close(dev);
            dev = nullptr;
        }
        if (ring != nullptr) {
            td_ring_destroy(ring);
            ring = nullptr;
        }
    }

    int id = -1;
    msi_device_t* dev = nullptr;
    td_ring_t* ring = nullptr;
    Scanner scan;
    std::atomic<int> sweeps{0};
};

}  // namespace

TEST(ScanOnTheDriver, FindsACarrierThroughTheEmulatedReceiver) {
    ScanRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_EQ(rig.scan.hopsPerSweep(), 1);
    rig.waitForHits(2);
    rig.close();

    ASSERT_GE(rig.sweeps.load(), 2);
    const auto snap = rig.scan.snapshot();
    // The one hop of the band, in one sweep or the next: from a channel's width (and the
    // shift between them) below the band's first channel.
    EXPECT_TRUE(snap.hop == 146'743'183 || snap.hop == 146'799'355) << snap.hop;
    bool found = false;
    for (const ActiveSignal& s : snap.activeSignals) {
        if (s.frequency == 145'500'000) {
            found = true;
            EXPECT_EQ(s.presetID, QStringLiteral("ham2m"));
            EXPECT_GE(s.hits, 2);
            EXPECT_GT(s.snrDB, 30);
        }
    }
    EXPECT_TRUE(found);
}

// A retune the receiver refuses leaves it on the hop before: the hop observed nothing, and the
// sweeps go on without counting the carrier heard or missed.
TEST(ScanOnTheDriver, AHopWhoseRetuneFailedObservesNothing) {
    ScanRig rig;
    ASSERT_NO_FATAL_FAILURE(rig.start());
    ASSERT_TRUE(rig.waitForHits(2));
    msiemu::Faults refusing;
    refusing.failControlTransfers = 1'000'000;
    msiemu::setFaults(rig.id, refusing);
    const int sweepsBefore = rig.sweeps.load();
    const bool swept = rig.waitForSweeps(sweepsBefore + 4);
    rig.close();

    ASSERT_TRUE(swept);
    const auto snap = rig.scan.snapshot();
    const auto carrier = ScanRig::findCarrier(snap.activeSignals);
    ASSERT_NE(carrier, snap.activeSignals.end());
    EXPECT_GE(carrier->hits, 2);
    // The sweep under way when the retunes began to fail may have counted; none after it.
    EXPECT_LE(carrier->recent.size(), static_cast<std::size_t>(sweepsBefore + 1));
    EXPECT_GE(snap.sweeps, sweepsBefore + 4);
}

TEST(ScanOnTheDriver, MissingHandlesLeaveTheScannerIdle) {
    Scanner scan;
    scan.attach(nullptr, nullptr);
    scan.plan(scannertest::presets(scannertest::defaultBands()));
    EXPECT_FALSE(scan.start());
    EXPECT_FALSE(scan.isRunning());
    scan.stop();
}

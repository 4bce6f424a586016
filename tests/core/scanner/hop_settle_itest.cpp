// SPDX-License-Identifier: MIT
// The scan thread on the real driver and sample ring, with the emulated receiver behind libusb,
// while busy threads load every core and the USB thread hands every transfer over 10 ms late from
// the start of the stream, as on a loaded machine that never lets it catch up: no hop analyses a
// sample that was taken before its retune had settled. The receiver tags every block with the
// tuning it was sampled at, so each analysed pair names its own.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "busy_machine.h"
#include "core/scanner/scan_config.h"
#include "core/scanner/scan_worker.h"
#include "core/scanner/scanner.h"
#include "msi2500.h"
#include "msi_emulator.h"
#include "td_ring.h"

namespace {

// Reads back what every analysed pair was sampled at: a pair of another tuning, or of this hop's
// tuning while the tuner settled, is a fault. Runs on the scan thread; read after it has ended.
class SettleCheck : public ScanWorker::Client {
public:
    SettleCheck(int id, int fftSize, std::vector<double> hops)
        : m_id(id), m_fftSize(fftSize), m_hops(std::move(hops)) {}

    std::vector<double> beginSweep() override { return m_hops; }
    void hopTuned(double) override {}
    void analyseHop(const float* iq, unsigned frames, double centreHz) override {
        const std::size_t pairs = static_cast<std::size_t>(frames) * m_fftSize;
        int32_t lastI = INT32_MIN;
        int32_t lastQ = INT32_MIN;
        for (std::size_t k = 0; k < pairs; ++k) {
            const auto i = static_cast<int32_t>(std::lround(iq[2 * k] * 32768.0f));
            const auto q = static_cast<int32_t>(std::lround(iq[2 * k + 1] * 32768.0f));
            if (i == lastI && q == lastQ) {
                continue;  // the same block
            }
            lastI = i;
            lastQ = q;
            const auto block =
                msiemu::taggedBlock(m_id, static_cast<int16_t>(i), static_cast<int16_t>(q));
            if (!block) {
                ++untagged;
                continue;
            }
            if (std::fabs(block->tunedHz - std::trunc(centreHz)) < 1000.0 && !block->settling) {
                continue;
            }
            if (++early <= 5) {
                std::ostringstream what;
                what << "hop " << centreHz / 1e6 << " MHz analysed a block of "
                     << block->tunedHz / 1e6 << " MHz"
                     << (block->settling ? " sampled while it settled, " : ", sampled ")
                     << block->firstSample - block->retuneSample
                     << " pairs after that tuning's retune";
                faults.push_back(what.str());
            }
        }
        if (++analysed[centreHz] == 1) {
            hopsAnalysed.fetch_add(1);
        }
    }
    void hopUnobserved(double) override { ++unobserved; }
    void finishSweep() override { sweeps.fetch_add(1); }

    std::atomic<int> sweeps{0};
    std::atomic<int> hopsAnalysed{0};  // hops analysed at least once
    int unobserved = 0;
    int early = 0;
    int untagged = 0;
    std::vector<std::string> faults;
    std::map<double, int> analysed;

private:
    const int m_id;
    const int m_fftSize;
    const std::vector<double> m_hops;
};

TEST(HopSettle, NoHopAnalysesSamplesTakenBeforeItSettled) {
    msiemu::reset();
    const int id = msiemu::addDevice(msiemu::DeviceSpec{});
    msiemu::Scene scene;
    scene.settleUs = 2500;  // the tuner takes the driver's automatic settle time
    msiemu::setScene(id, scene);
    msiemu::Faults late;
    late.completionsLateNs = 10'000'000;
    msiemu::setFaults(id, late);
    msiemu::tagBlocks(id, true);

    // As the engine and Scanner::attach set the receiver up for a scan; the I/Q correction stays
    // off so that the tags arrive as sent.
    const ScanConfig config = ScanConfig::fromEnvironment();
    msi_device_t* dev = nullptr;
    ASSERT_EQ(msi_open(&dev, 0), MSI_OK);
    ASSERT_EQ(msi_set_sample_rate(dev, static_cast<uint32_t>(config.sampleRate)), MSI_OK);
    ASSERT_EQ(msi_set_settle_hold(dev, 1, config.settleUS), MSI_OK);
    td_ring_t* ring = td_ring_create(std::size_t{1} << 22);
    ASSERT_NE(ring, nullptr);

    // Two hops in the FM band, one beyond it and one in the 2 m band: retunes within a band of
    // the tuner and across bands.
    SettleCheck check(id, config.fftSize, {90.3e6, 95.9e6, 101.5e6, 145.0e6});
    {
        const testsupport::BusyMachine load(2 * std::max(2u, std::thread::hardware_concurrency()));
        ASSERT_EQ(msi_start_rx(dev, td_ring_rx_callback, ring), MSI_OK);
        ScanWorker worker(
            check, config.fftSize, Scanner::kAverages,
            2 * static_cast<std::size_t>(std::llround(config.sampleRate * Scanner::kWarmUpS)));
        worker.setRadio(Scanner::driverRadio(dev, ring));
        ASSERT_TRUE(worker.start());
        // Sweeps counted rather than timed, and on until every hop has been analysed: a USB
        // thread that a loaded machine holds up beyond the short queue loses samples, and the
        // hops it touches are left unobserved. The limit only keeps a broken build from hanging.
        const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(3);
        while ((check.sweeps.load() < 10 || check.hopsAnalysed.load() < 4)
               && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        worker.stop();
        msi_stop_rx(dev);
    }
    msi_stats_t stats{};
    msi_get_stats(dev, &stats);
    msi_close(dev);
    td_ring_destroy(ring);

    EXPECT_GE(check.sweeps.load(), 10);
    for (const std::string& fault : check.faults) {
        ADD_FAILURE() << fault;
    }
    EXPECT_EQ(check.early, 0) << "blocks sampled before their hop had settled";
    EXPECT_EQ(check.untagged, 0);
    // Every hop was analysed, so the check above saw each retune's samples.
    EXPECT_EQ(check.analysed.size(), 4u)
        << check.unobserved << " hops unobserved, " << stats.samples_lost << " samples lost";
    EXPECT_EQ(msiemu::misuses(), 0);
}

}  // namespace

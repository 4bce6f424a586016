// SPDX-License-Identifier: MIT
// The scanner's link to the receiver library's driver: the tuner's reach, the settle hold and a
// ScanRadio over the device and the engine's sample ring. Kept apart so the model and its tests
// link without the driver.
#include <atomic>
#include <cstdlib>

#include "core/scanner/scanner.h"
#include "msi2500.h"
#include "td_ring.h"

namespace {

class DriverScanRadio : public ScanRadio {
public:
    DriverScanRadio(msi_device_t* device, td_ring_t* ring) : m_device(device), m_ring(ring) {}
    // A retune that failed leaves the tuner where it was: what comes next is of the hop before.
    void tune(std::uint64_t freqHz) override {
        if (msi_set_frequency(m_device, freqHz) != MSI_OK) {
            m_failedTunes.fetch_add(1, std::memory_order_relaxed);
        }
    }
    std::size_t available() override { return static_cast<std::size_t>(td_ring_available(m_ring)); }
    std::size_t read(float* dst, std::size_t n) override { return td_ring_read(m_ring, dst, n); }
    // The driver's count, samples the ring had no room for (either leaves a hole) and failed
    // retunes.
    std::uint64_t disturbances() override {
        return msi_get_disturbances(m_device) + td_ring_dropped(m_ring)
               + m_failedTunes.load(std::memory_order_relaxed);
    }

private:
    msi_device_t* m_device;
    td_ring_t* m_ring;
    std::atomic<std::uint64_t> m_failedTunes{0};
};

}  // namespace

ScanConfig ScanConfig::fromEnvironment() {
    ScanConfig c;
    c.sampleRate = processSampleRate();
    c.fftSize = fftFromText(std::getenv("SONDRELIX_SCAN_FFT"));
    c.settleUS = settleFromText(std::getenv("SONDRELIX_SCAN_SETTLE_US"));
    c.canTune = [](std::uint64_t hz) { return msi_frequency_supported(hz) == 1; };
    return c;
}

Scanner::Scanner() : Scanner(ScanConfig::fromEnvironment()) {}

void Scanner::attach(msi_device* device, td_ring* ring) {
    if (!device || !ring) {
        m_worker.setRadio(nullptr);
        return;
    }
    // The driver drops the samples of the settling time after every retune; its answer is not
    // needed (a refused settle time leaves the hold off and the drain still applies).
    msi_set_settle_hold(device, 1, m_config.settleUS);
    m_worker.setRadio(driverRadio(device, ring));
}

std::shared_ptr<ScanRadio> Scanner::driverRadio(msi_device* device, td_ring* ring) {
    return std::make_shared<DriverScanRadio>(device, ring);
}

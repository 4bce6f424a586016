// SPDX-License-Identifier: MIT
// A scene made by the test signal generators: a wide FM broadcast carried by the emulated
// receiver and delivered by the driver keeps its deviation and its place in the band.
#include <cmath>
#include <mutex>

#include <signals.h>

#include "driver_fixture.h"

using namespace drivertest;
namespace sig = sondrelix::signals;

namespace {

// Instantaneous frequency of the delivered pairs from the phase step between neighbours.
struct Discriminator {
    std::mutex m;
    double rate = 2'048'000.0;
    double sum = 0, n = 0, lo = 1e9, hi = -1e9;
    int16_t lastI = 0, lastQ = 0;
    bool have = false;
    uint64_t skip = 100'000;  // past the start

    static void callback(const int16_t* iq, size_t pairs, void* user) {
        auto* self = static_cast<Discriminator*>(user);
        std::lock_guard lock(self->m);
        for (size_t k = 0; k < pairs; ++k) {
            int16_t i = iq[2 * k], q = iq[2 * k + 1];
            if (self->have && self->skip == 0) {
                // arg(z[k] conj(z[k-1]))
                double re = double(i) * self->lastI + double(q) * self->lastQ;
                double im = double(q) * self->lastI - double(i) * self->lastQ;
                double hz = std::atan2(im, re) * self->rate / (2 * M_PI);
                self->sum += hz;
                self->n += 1;
                self->lo = std::min(self->lo, hz);
                self->hi = std::max(self->hi, hz);
            }
            if (self->skip > 0) {
                --self->skip;
            }
            self->lastI = i;
            self->lastQ = q;
            self->have = true;
        }
    }
};

}  // namespace

class GeneratedScene : public EmulatedReceiver {};

TEST_F(GeneratedScene, FmBroadcastKeepsDeviationAndOffset) {
    // 1 kHz tone at 75 kHz deviation, 200 kHz above the default 100 MHz tuning, made at the
    // generators' own 2.4 MS/s and resampled by the emulator to the receiver's 2.048 MS/s.
    sig::Clock clock;
    clock.rate_hz = 2'400'000.0;
    auto fm = std::make_shared<sig::FmSource>(clock, 0.0, 1.0,
                                              sig::Audio{
                                                  {1000.0, 1.0, 0.0}
    },
                                              75'000.0);
    msiemu::Scene scene;
    scene.sources.push_back(msiemu::makeStreamSource(
        100'200'000.0, clock.rate_hz, [fm](float* iq, size_t pairs) { fm->generate(iq, pairs); },
        -60.0));
    msiemu::setScene(m_id, scene);
    open();
    Discriminator d;
    ASSERT_EQ(msi_start_rx(m_dev, Discriminator::callback, &d), MSI_OK);
    ASSERT_TRUE(waitFor([&] { return stats().samples > 600'000; }));
    ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
    std::lock_guard lock(d.m);
    ASSERT_GT(d.n, 100'000.0);
    EXPECT_NEAR(d.sum / d.n, 200'000.0, 2'000.0);
    EXPECT_NEAR((d.hi - d.lo) / 2, 75'000.0, 4'000.0);
}

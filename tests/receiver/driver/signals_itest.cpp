// SPDX-License-Identifier: MIT
// A scene made by the test signal generators: a wide FM broadcast carried by the emulated
// receiver and delivered by the driver keeps its deviation and its place in the band.
#include <cmath>
#include <complex>
#include <mutex>
#include <vector>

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

namespace {

// Amplitudes of tones at chosen offsets in the delivered pairs (a correlation with each tone over
// every pair after the first `skip`).
struct ToneMeter {
    std::mutex m;
    double rate = 2'048'000.0;
    std::vector<double> offsets;
    std::vector<std::complex<double>> sums;
    uint64_t skip = 200'000;  // past the start
    uint64_t index = 0, used = 0;

    static void callback(const int16_t* iq, size_t pairs, void* user) {
        auto* self = static_cast<ToneMeter*>(user);
        std::lock_guard lock(self->m);
        for (size_t k = 0; k < pairs; ++k, ++self->index) {
            if (self->index < self->skip) {
                continue;
            }
            const std::complex<double> v(iq[2 * k], iq[2 * k + 1]);
            for (size_t t = 0; t < self->offsets.size(); ++t) {
                const double turns =
                    self->offsets[t] * static_cast<double>(self->index) / self->rate;
                self->sums[t] += v * std::polar(1.0, -2 * M_PI * (turns - std::floor(turns)));
            }
            ++self->used;
        }
    }
    // Level of tone t relative to tone 0, dB.
    double relativeDb(size_t t) {
        std::lock_guard lock(m);
        return 20 * std::log10(std::abs(sums[t]) / std::abs(sums[0]));
    }
};

}  // namespace

// The tuner's IF filter passes what lies well inside its width, takes about 3 dB off at its edge
// and much more beyond it, whatever the sample rate lets through.
TEST_F(GeneratedScene, TheIfFilterWeighsSignalsByTheirOffset) {
    struct Row {
        const char* name;
        int32_t filterHz;  // 0: automatic (1.536 MHz at 2.048 MS/s)
        double offsetHz;   // of the tone measured against one 20 kHz above the tuning
        double lowDb, highDb;
    };
    const Row rows[] = {
        {"inside_a_narrow_filter",                                 200'000, 60'000,  -0.5,   0.5  },
        {"at_the_edge_of_a_narrow_filter",                         200'000, 100'000, -4.0,   -2.0 },
        {"beyond_a_narrow_filter",                                 200'000, 300'000, -200.0, -30.0},
        {"the_same_offset_through_the_widest_filter_at_this_rate", 0,       300'000, -0.5,   0.5  },
        {"beyond_the_filter_still_inside_the_sampled_band",        0,       950'000, -200.0, -6.0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::Scene scene;
        scene.sources.push_back(msiemu::makeTone(100'020'000.0, -70.0));
        scene.sources.push_back(msiemu::makeTone(100'000'000.0 + row.offsetHz, -70.0));
        msiemu::setScene(m_id, scene);
        open();
        ASSERT_EQ(msi_set_sample_rate(m_dev, 2'048'000), MSI_OK);
        ASSERT_EQ(msi_set_bandwidth(m_dev, row.filterHz), MSI_OK);
        ASSERT_EQ(msi_set_frequency(m_dev, 100'000'000), MSI_OK);
        ASSERT_EQ(msi_set_gain(m_dev, 50), MSI_OK);
        ToneMeter meter;
        meter.offsets = {20'000.0, row.offsetHz};
        meter.sums.assign(2, {});
        ASSERT_EQ(msi_start_rx(m_dev, ToneMeter::callback, &meter), MSI_OK);
        ASSERT_TRUE(waitFor([&] {
            std::lock_guard lock(meter.m);
            return meter.used > 400'000;
        }));
        ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
        const double db = meter.relativeDb(1);
        EXPECT_GE(db, row.lowDb);
        EXPECT_LE(db, row.highDb);
        msi_close(m_dev);
        m_dev = nullptr;
    }
}

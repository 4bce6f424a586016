// SPDX-License-Identifier: MIT
// Receiver settings idle and while streaming, the settle hold and the AGC.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "driver_fixture.h"
#include "scoped_env.h"

using namespace drivertest;

class Settings : public EmulatedReceiver {};

TEST_F(Settings, RangeChecksWhenIdle) {
    open();
    msiemu::clearControlLog(m_id);
    struct Row {
        const char* name;
        std::function<int(msi_device_t*)> call;
        int result;
    };
    const double nan = std::nan("");
    const Row rows[] = {
        {"rate_below_range",   [](auto* d) { return msi_set_sample_rate(d, 1'299'999); },
         MSI_ERR_RANGE                                                                                    },
        {"rate_above_range",   [](auto* d) { return msi_set_sample_rate(d, 12'096'001); },
         MSI_ERR_RANGE                                                                                    },
        {"format_above_4",     [](auto* d) { return msi_set_format(d, 5); },                 MSI_ERR_RANGE},
        {"frequency_in_gap",   [](auto* d) { return msi_set_frequency(d, 300'000'000); },
         MSI_ERR_UNSUPPORTED                                                                              },
        {"frequency_too_low",  [](auto* d) { return msi_set_frequency(d, 99'999); },         MSI_ERR_RANGE},
        {"frequency_too_high", [](auto* d) { return msi_set_frequency(d, 2'000'000'001); },
         MSI_ERR_RANGE                                                                                    },
        {"frequency_idle",     [](auto* d) { return msi_set_frequency(d, 100'000'000); },    MSI_OK       },
        {"settle_too_long",    [](auto* d) { return msi_set_settle_hold(d, 1, 1'000'001); },
         MSI_ERR_RANGE                                                                                    },
        {"filter_too_wide",    [](auto* d) { return msi_set_bandwidth(d, 8'000'001); },      MSI_ERR_RANGE},
        {"filter_negative",    [](auto* d) { return msi_set_bandwidth(d, -1); },             MSI_ERR_RANGE},
        {"ppm_at_limit",       [](auto* d) { return msi_set_ppm(d, 200.0); },                MSI_OK       },
        {"ppm_beyond",         [](auto* d) { return msi_set_ppm(d, 200.001); },              MSI_ERR_RANGE},
        {"ppm_nan",            [nan](auto* d) { return msi_set_ppm(d, nan); },               MSI_ERR_RANGE},
        {"ppm_back",           [](auto* d) { return msi_set_ppm(d, 0.0); },                  MSI_OK       },
        {"if_reduction_60",    [](auto* d) { return msi_set_gain_reduction(d, 1, 1, 60); },
         MSI_ERR_RANGE                                                                                    },
        {"agc_target_high",    [](auto* d) { return msi_set_agc(d, 1, -5.0); },              MSI_ERR_RANGE},
        {"agc_target_low",     [](auto* d) { return msi_set_agc(d, 1, -61.0); },             MSI_ERR_RANGE},
        {"agc_target_nan",     [nan](auto* d) { return msi_set_agc(d, 1, nan); },            MSI_ERR_RANGE},
        {"watchdog_50ms",      [](auto* d) { return msi_set_watchdog(d, 50, 5); },           MSI_ERR_RANGE},
        {"watchdog_off",       [](auto* d) { return msi_set_watchdog(d, 0, 5); },            MSI_OK       },
        {"null_handle",        [](auto*) { return msi_set_gain(nullptr, 10); },              MSI_ERR_RANGE},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.call(m_dev), row.result);
    }
    EXPECT_EQ(msi_get_frequency(m_dev), 100'000'000u);
    EXPECT_EQ(msi_get_agc(m_dev), 0);
    // Idle settings are only stored: the receiver hears nothing until a start.
    EXPECT_TRUE(msiemu::controlLog(m_id).empty());
}

TEST_F(Settings, ReadBackWhenIdle) {
    open();
    ASSERT_EQ(msi_set_format(m_dev, 1), MSI_OK);
    EXPECT_EQ(msi_set_sample_rate(m_dev, 9'000'000), MSI_ERR_RANGE);  // beyond format 1
    ASSERT_EQ(msi_set_format(m_dev, 0), MSI_OK);
    ASSERT_EQ(msi_set_sample_rate(m_dev, 9'000'000), MSI_OK);
    EXPECT_EQ(msi_get_format(m_dev), 3u);
    EXPECT_EQ(msi_set_format(m_dev, 1), MSI_ERR_RANGE);
    EXPECT_EQ(msi_get_bandwidth(m_dev), 8'000'000u);

    ASSERT_EQ(msi_set_gain(m_dev, 150), MSI_OK);
    EXPECT_EQ(msi_get_gain(m_dev), 102);
    ASSERT_EQ(msi_set_gain(m_dev, -5), MSI_OK);
    EXPECT_EQ(msi_get_gain(m_dev), 0);
    ASSERT_EQ(msi_set_gain_reduction(m_dev, 1, 0, 20), MSI_OK);
    EXPECT_EQ(msi_get_gain(m_dev), 58);

    ASSERT_EQ(msi_set_agc(m_dev, 1, -30.0), MSI_OK);
    EXPECT_EQ(msi_get_agc(m_dev), 1);
    ASSERT_EQ(msi_set_gain(m_dev, 40), MSI_OK);
    EXPECT_EQ(msi_get_agc(m_dev), 0);  // a manual gain ends the AGC

    ASSERT_EQ(msi_set_frequency(m_dev, 1'090'000'000), MSI_OK);
    EXPECT_NEAR(msi_get_actual_frequency(m_dev), 1.09e9, 1.0);
    EXPECT_EQ(msi_frequency_supported(300'000'000), 0);
    EXPECT_EQ(msi_frequency_supported(420'000'000), 1);
    uint32_t widths[8] = {};
    EXPECT_EQ(msi_list_bandwidths(widths, 8), 8);
    EXPECT_EQ(widths[0], 200'000u);
    EXPECT_EQ(widths[7], 8'000'000u);
    EXPECT_EQ(msi_get_reference_spurs(m_dev, nullptr, -1), MSI_ERR_RANGE);
    // At 100 MHz and 2.048 MS/s the 96 MHz harmonic lies outside: only the bridge's two spurs.
    ASSERT_EQ(msi_set_frequency(m_dev, 100'000'000), MSI_OK);
    ASSERT_EQ(msi_set_sample_rate(m_dev, 2'048'000), MSI_OK);
    double spurs[4] = {};
    ASSERT_EQ(msi_get_reference_spurs(m_dev, spurs, 4), 2);
    EXPECT_NEAR(spurs[0], 100'000'000.0 - 576'000.0, 1.0);
    EXPECT_NEAR(spurs[1], 100'000'000.0 + 576'000.0, 1.0);
    EXPECT_EQ(msi_get_gain(nullptr), 0);
    EXPECT_EQ(msi_get_sample_rate(nullptr), 0u);
}

TEST_F(Settings, WhileStreaming) {
    testsupport::ScopedEnv bulk("MSI_EXPERIMENTAL_BULK", "1");
    open();
    Sink sink;
    ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
    EXPECT_EQ(msi_set_sample_rate(m_dev, 2'400'000), MSI_ERR_STREAMING);
    EXPECT_EQ(msi_set_format(m_dev, 2), MSI_ERR_STREAMING);
    EXPECT_EQ(msi_set_transfer(m_dev, 1), MSI_ERR_STREAMING);

    ASSERT_EQ(msi_set_frequency(m_dev, 104'300'000), MSI_OK);
    EXPECT_NEAR(msiemu::state(m_id).tunedHz, 104'300'000.0, 1.0);
    EXPECT_EQ(msi_set_frequency(m_dev, 300'000'000), MSI_ERR_UNSUPPORTED);
    EXPECT_EQ(msi_get_frequency(m_dev), 104'300'000u);

    ASSERT_EQ(msi_set_gain(m_dev, 30), MSI_OK);
    EXPECT_EQ(msiemu::state(m_id).gainDb, 30);
    ASSERT_EQ(msi_set_gain_reduction(m_dev, 1, 0, 20), MSI_OK);
    EXPECT_EQ(msiemu::state(m_id).gainDb, 58);
    EXPECT_EQ(msi_get_gain(m_dev), 58);

    ASSERT_EQ(msi_set_bandwidth(m_dev, 600'000), MSI_OK);
    EXPECT_EQ(msiemu::state(m_id).filterHz, 600'000u);
    EXPECT_EQ(msi_get_bandwidth(m_dev), 600'000u);

    // Moving into the 420-960 MHz band moves the LNA reduction to that band's 7 dB.
    ASSERT_EQ(msi_set_gain(m_dev, 20), MSI_OK);
    ASSERT_EQ(msi_set_frequency(m_dev, 433'000'000), MSI_OK);
    EXPECT_EQ(msiemu::state(m_id).gainDb, msi_get_gain(m_dev));
    EXPECT_NEAR(msiemu::state(m_id).tunedHz, 433'000'000.0, 1.0);

    ASSERT_EQ(msi_set_ppm(m_dev, 10.0), MSI_OK);
    ASSERT_TRUE(waitFor([&] { return sink.pairs.load() > 100 * 252; }));
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
}

// Blocks sampled while the tuner settles carry a marker in the emulated receiver; with the hold
// on none of them may reach the callback.
TEST_F(Settings, SettleHoldDropsUnsettledBlocks) {
    struct Row {
        const char* name;
        bool hold;
        uint32_t settleUs;
    };
    const Row rows[] = {
        {"hold_on",                    true,  0},
        {"hold_off_lets_them_through", false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (!m_dev) {
            open();
        }
        ASSERT_EQ(msi_set_frequency(m_dev, 100'000'000), MSI_OK);
        ASSERT_EQ(msi_set_settle_hold(m_dev, row.hold, row.settleUs), MSI_OK);
        Sink sink;
        ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
        ASSERT_TRUE(waitFor([&] { return sink.pairs.load() > 50 * 252; }));
        const uint64_t freqs[] = {104'000'000, 150'000'000, 100'000'000, 104'000'000};
        for (uint64_t f : freqs) {
            ASSERT_EQ(msi_set_frequency(m_dev, f), MSI_OK);
            uint64_t seen = sink.pairs.load();
            ASSERT_TRUE(waitFor([&] { return sink.pairs.load() > seen + 60 * 252; }));
        }
        ASSERT_EQ(msi_set_frequency(m_dev, 104'000'000), MSI_OK);  // no change: no hold
        ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
        uint64_t retunes = 0;
        uint64_t dropped = 0;
        msi_get_retune_stats(m_dev, &retunes, &dropped);
        if (row.hold) {
            EXPECT_EQ(sink.markedPairs.load(), 0u);
            EXPECT_EQ(retunes, 4u);
            EXPECT_GT(dropped, 0u);
            EXPECT_EQ(dropped % 252, 0u);
        } else {
            EXPECT_GT(sink.markedPairs.load(), 0u);
            EXPECT_EQ(retunes, 0u);
        }
    }
}

// With the settle hold on, nothing sampled before a retune, or while the tuner settled after it,
// reaches the callback once msi_set_frequency has returned, however late the USB thread hands the
// transfers over: on time, and 10 ms late for good from the start, which dates every block 10 ms
// late. The emulated receiver tags each block with the tuning it was sampled at; its tuner takes
// the driver's automatic settle time (2.5 ms) to settle. Each retune goes to a frequency not
// tuned before, so a block's frequency names its tuning.
TEST_F(Settings, SettleHoldOutlastsALateUsbThread) {
    struct Row {
        const char* name;
        uint64_t lateNs;
    };
    const Row rows[] = {
        {"on_time",             0         },
        {"late_10_ms_for_good", 10'000'000},
    };
    const double tunings[] = {96e6, 104e6, 98e6, 150e6, 100e6, 106e6, 102e6};
    struct TaggedSink {
        int id = 0;
        std::atomic<int> returned{0};  // retunes that have returned
        std::mutex m;
        std::vector<std::pair<int, std::optional<msiemu::BlockTuning>>> blocks;
        static void callback(const int16_t* iq, size_t n, void* user) {
            auto* self = static_cast<TaggedSink*>(user);
            const int returned = self->returned.load();
            std::lock_guard lock(self->m);
            for (size_t k = 0; k < n; k += 336) {
                self->blocks.emplace_back(returned,
                                          msiemu::taggedBlock(self->id, iq[2 * k], iq[2 * k + 1]));
            }
        }
        size_t count() {
            std::lock_guard lock(m);
            return blocks.size();
        }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::Scene scene;
        scene.settleUs = 2500;
        msiemu::setScene(m_id, scene);
        msiemu::Faults faults;
        faults.completionsLateNs = row.lateNs;
        msiemu::setFaults(m_id, faults);
        msiemu::tagBlocks(m_id, true);
        if (!m_dev) {
            open();
        }
        ASSERT_EQ(msi_set_sample_rate(m_dev, 7'200'000), MSI_OK);  // format 2: 336 pairs a block
        ASSERT_EQ(msi_set_frequency(m_dev, static_cast<uint64_t>(tunings[0])), MSI_OK);
        ASSERT_EQ(msi_set_settle_hold(m_dev, 1, 0), MSI_OK);
        TaggedSink sink;
        sink.id = m_id;
        ASSERT_EQ(msi_start_rx(m_dev, TaggedSink::callback, &sink), MSI_OK);
        ASSERT_TRUE(waitFor([&] { return sink.count() > 200; }));
        for (size_t k = 1; k < std::size(tunings); ++k) {
            ASSERT_EQ(msi_set_frequency(m_dev, static_cast<uint64_t>(tunings[k])), MSI_OK);
            sink.returned.store(static_cast<int>(k));
            const size_t seen = sink.count();
            ASSERT_TRUE(waitFor([&] { return sink.count() > seen + 200; }));
        }
        ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
        // While the hold is on the stream keeps a short queue of transfers.
        EXPECT_EQ(msiemu::state(m_id).peakInFlight, 6);
        std::lock_guard lock(sink.m);
        std::vector<bool> heard(std::size(tunings), false);
        int early = 0;
        for (const auto& [returned, block] : sink.blocks) {
            ASSERT_TRUE(block.has_value());
            const double tunedHz = block->tunedHz;
            const auto tuning = static_cast<int>(
                std::find_if(std::begin(tunings), std::end(tunings),
                             [tunedHz](double hz) { return std::fabs(hz - tunedHz) < 1000.0; })
                - std::begin(tunings));
            ASSERT_LT(tuning, static_cast<int>(std::size(tunings))) << block->tunedHz;
            heard[static_cast<size_t>(tuning)] = true;
            if (returned > 0 && (tuning < returned || block->settling)) {
                if (++early <= 5) {
                    ADD_FAILURE() << "after the retune to " << tunings[returned] / 1e6
                                  << " MHz, a block of " << block->tunedHz / 1e6 << " MHz"
                                  << (block->settling ? " sampled while it settled, "
                                                      : ", a tuning before, sampled ")
                                  << block->firstSample - block->retuneSample
                                  << " pairs after that tuning's retune";
                }
            }
        }
        EXPECT_EQ(early, 0);
        EXPECT_EQ(std::count(heard.begin(), heard.end(), true),
                  static_cast<std::ptrdiff_t>(std::size(tunings)));
    }
}

// A USB thread held up while a retune happens: the transfers it then fills carry blocks sampled
// before the retune, which the receiver took at the tuning of that time, whenever they are
// collected. With the hold off, the blocks after the hold-up run: the old tuning's tone, then the
// settling marker, then the new tuning's silence, and never the tone again.
TEST_F(Settings, BlocksCollectedLateKeepTheTuningTheyWereSampledAt) {
    msiemu::Scene scene;
    scene.sources.push_back(msiemu::makeTone(100'100'000.0, -30.0));
    msiemu::setScene(m_id, scene);
    open();
    ASSERT_EQ(msi_set_frequency(m_dev, 100'000'000), MSI_OK);
    ASSERT_EQ(msi_set_gain(m_dev, 0), MSI_OK);
    ASSERT_EQ(msi_set_settle_hold(m_dev, 0, 0), MSI_OK);

    enum Kind : char { kTone = 't', kMarker = 'm', kSilent = 's' };
    struct HeldSink {
        std::mutex m;
        std::condition_variable cv;
        bool holdUp = false;
        bool heldUp = false;
        std::atomic<uint64_t> pairs{0};
        std::string after;  // the kind of each run of pairs delivered after the hold-up
        static void callback(const int16_t* iq, size_t n, void* user) {
            auto* self = static_cast<HeldSink*>(user);
            std::unique_lock lock(self->m);
            if (self->holdUp && !self->heldUp) {
                self->heldUp = true;
                self->cv.notify_all();
                self->cv.wait(lock, [&] { return !self->holdUp; });
                self->pairs += n;
                return;  // this call's pairs came before the hold-up
            }
            for (size_t k = 0; self->heldUp && k < n; ++k) {
                const int16_t i = iq[2 * k];
                const int16_t q = iq[2 * k + 1];
                const char kind = i == msiemu::kUnsettledMarker && q == msiemu::kUnsettledMarker
                                      ? kMarker
                                      : (i == 0 && q == 0 ? kSilent : kTone);
                if (self->after.empty() || self->after.back() != kind) {
                    self->after.push_back(kind);
                }
            }
            self->pairs += n;
        }
    } sink;
    ASSERT_EQ(msi_start_rx(m_dev, HeldSink::callback, &sink), MSI_OK);
    ASSERT_TRUE(waitFor([&] { return sink.pairs.load() > 50 * 252; }));
    {
        std::unique_lock lock(sink.m);
        sink.holdUp = true;
        ASSERT_TRUE(sink.cv.wait_for(lock, std::chrono::seconds(10), [&] { return sink.heldUp; }));
    }
    // Some blocks are sampled while the thread is held up, before the retune.
    const double heldAt = msiemu::sceneSeconds(m_id);
    ASSERT_TRUE(waitFor([&] { return msiemu::sceneSeconds(m_id) > heldAt + 0.01; }));
    ASSERT_EQ(msi_set_frequency(m_dev, 104'000'000), MSI_OK);
    {
        std::lock_guard lock(sink.m);
        sink.holdUp = false;
    }
    sink.cv.notify_all();
    const uint64_t released = sink.pairs.load();
    ASSERT_TRUE(waitFor([&] { return sink.pairs.load() > released + 200 * 252; }));
    ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
    std::lock_guard lock(sink.m);
    // The tone's pairs are never both zero (about 1,000 counts from the centre).
    EXPECT_EQ(sink.after, "tms");
}

TEST_F(Settings, AgcSettlesNearTarget) {
    msiemu::Scene weak;
    weak.sources.push_back(msiemu::makeTone(100'100'000.0, -90.0));
    msiemu::setScene(m_id, weak);
    open();
    ASSERT_EQ(msi_set_gain(m_dev, 30), MSI_OK);
    ASSERT_EQ(msi_start_rx(m_dev, nullptr, nullptr), MSI_OK);
    ASSERT_EQ(msi_set_agc(m_dev, 1, -30.0), MSI_OK);
    auto settled = [&] {
        float rms = -120;
        msi_get_level(m_dev, &rms, nullptr);
        return std::fabs(rms + 30.0f) <= 4.0f;
    };
    ASSERT_TRUE(waitFor(settled));
    // Stays there: the next measurements keep it within the band.
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_TRUE(settled());
    EXPECT_EQ(msiemu::state(m_id).gainDb, msi_get_gain(m_dev));
    EXPECT_GT(msi_get_gain(m_dev), 30);
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
}

// A manual gain set while the AGC is stepping wins, and stays.
TEST_F(Settings, ManualGainWinsOverAgc) {
    open();
    ASSERT_EQ(msi_start_rx(m_dev, nullptr, nullptr), MSI_OK);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // -80 dB tone, target -50: the AGC keeps lowering the gain from 90 dB.
        ASSERT_EQ(msi_set_gain(m_dev, 90), MSI_OK);
        ASSERT_EQ(msi_set_agc(m_dev, 1, -50.0), MSI_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(240 + 35 * round));
        ASSERT_EQ(msi_set_gain(m_dev, 37), MSI_OK);
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        EXPECT_EQ(msi_get_agc(m_dev), 0);
        EXPECT_EQ(msi_get_gain(m_dev), 37);
        EXPECT_EQ(msiemu::state(m_id).gainDb, 37);
    }
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
}

namespace {

// Mean frequency of the delivered pairs, from the phase step between neighbours.
struct MeanFrequency {
    std::mutex m;
    double sumRad = 0;
    double steps = 0;
    int lastI = 0, lastQ = 0;
    bool have = false;

    static void callback(const int16_t* iq, size_t pairs, void* user) {
        auto* self = static_cast<MeanFrequency*>(user);
        std::lock_guard lock(self->m);
        for (size_t k = 0; k < pairs; ++k) {
            int i = iq[2 * k], q = iq[2 * k + 1];
            if (self->have) {
                double re = double(i) * self->lastI + double(q) * self->lastQ;
                double im = double(q) * self->lastI - double(i) * self->lastQ;
                self->sumRad += std::atan2(im, re);
                self->steps += 1;
            }
            self->lastI = i;
            self->lastQ = q;
            self->have = true;
        }
    }
    double hz(double rateSps) {
        std::lock_guard lock(m);
        return sumRad / steps * rateSps / (2 * M_PI);
    }
};

}  // namespace

// A receiver whose crystal runs 20 ppm fast sees a carrier 100 kHz above its tuning 2 kHz
// lower; the same clock correction in the driver puts it back.
TEST_F(Settings, ClockCorrectionCompensatesTheCrystal) {
    struct Row {
        const char* name;
        double ppm;
        double expectedHz;
    };
    const Row rows[] = {
        {"uncorrected", 0.0,  100'000.0 - 100e6 * 20e-6},
        {"corrected",   20.0, 100'000.0                },
    };
    msiemu::Scene scene;
    scene.sources.push_back(msiemu::makeTone(100'100'000.0, -60.0));
    scene.clockErrorPpm = 20.0;
    msiemu::setScene(m_id, scene);
    open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(msi_set_ppm(m_dev, row.ppm), MSI_OK);
        MeanFrequency mf;
        ASSERT_EQ(msi_start_rx(m_dev, MeanFrequency::callback, &mf), MSI_OK);
        ASSERT_TRUE(waitFor([&] { return stats().samples > 200'000; }));
        ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
        EXPECT_NEAR(mf.hz(2'048'000.0), row.expectedHz, 50.0);
    }
}

// SPDX-License-Identifier: MIT
// Streaming through the emulated receiver: the start sequence, the block accounting and the
// transfer paths.
#include <cmath>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <libusb.h>

#include "driver_fixture.h"
#include "real_time.h"
#include "scoped_env.h"

#ifndef STREAM_SECONDS
#define STREAM_SECONDS 1.0
#endif

using namespace drivertest;
using RegWrite = std::pair<uint8_t, uint32_t>;

namespace {

// Register writes sent before the first start command in the log.
std::vector<RegWrite> writesBeforeStart(int id) {
    std::vector<RegWrite> out;
    for (const auto& c : msiemu::controlLog(id)) {
        if (c.request == 0x43) {
            break;
        }
        if (c.request == 0x41) {
            out.emplace_back(
                static_cast<uint8_t>(c.value & 0xFF),
                (static_cast<uint32_t>(c.value) >> 8) | (static_cast<uint32_t>(c.index) << 8));
        }
    }
    return out;
}

}  // namespace

class Stream : public EmulatedReceiver {};

// Values worked out by hand from the bridge and tuner register layouts.
TEST_F(Stream, StartSequenceAt2400kAnd104MHz) {
    open();
    ASSERT_EQ(msi_set_sample_rate(m_dev, 2'400'000), MSI_OK);
    ASSERT_EQ(msi_set_frequency(m_dev, 104'300'000), MSI_OK);
    ASSERT_EQ(msi_set_gain(m_dev, 60), MSI_OK);
    msiemu::clearControlLog(m_id);
    Sink sink;
    ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
    const std::vector<RegWrite> expected = {
        {8, 0x6080  },
        {5, 0x0C    },
        {0, 0x200   },
        {2, 0x4801  },
        {8, 0xF380  },
        {7, 0x94    }, // format 1
        {4, 0x9999A },
        {3, 0x1148F }, // N 4, fraction 0x19999A, divider 8
        {8, 0xF380  }, // front end of the 50-108 MHz band
        {9, 0x00000E},
        {9, 0x000003},
        {9, 0x04F420}, // fine fraction 0; band 2, filter 1.536 MHz
        {9, 0x28BB85},
        {9, 0x228FC2},
        {9, 0x00000D}, // N 34, coarse fraction 2300/3000
        {9, 0x0102A1},
        {9, 0x3FFFF6}, // IF reduction 42 dB
    };
    EXPECT_EQ(writesBeforeStart(m_id), expected);
    auto log = msiemu::controlLog(m_id);
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().request, 0x43);
    // The tuner's synthesiser set-up word on the wire: register 9 in the low byte of wValue.
    bool sawWord5 = false;
    for (const auto& c : log) {
        sawWord5 = sawWord5 || (c.request == 0x41 && c.value == 0x8509 && c.index == 0x28BB);
    }
    EXPECT_TRUE(sawWord5);

    msiemu::ReceiverState rx = msiemu::state(m_id);
    EXPECT_TRUE(rx.streaming);
    EXPECT_EQ(rx.format, 1);
    EXPECT_NEAR(rx.sampleRateSps, 2'400'000.0, 1.0);
    EXPECT_NEAR(rx.tunedHz, 104'300'000.0, 1.0);
    EXPECT_EQ(rx.filterHz, 1'536'000u);
    EXPECT_EQ(rx.gainDb, 60);
    EXPECT_EQ(rx.altSetting, 1);
    EXPECT_NEAR(msi_get_actual_sample_rate(m_dev), rx.sampleRateSps, 1e-3);

    msiemu::clearControlLog(m_id);
    ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
    log = msiemu::controlLog(m_id);
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].request, 0x45);
    EXPECT_EQ(msiemu::registerWrites(m_id), (std::vector<RegWrite>{
                                                {3, 0x010000},
                                                {9, 0       }
    }));
    EXPECT_FALSE(msiemu::state(m_id).streaming);
    EXPECT_EQ(msiemu::state(m_id).altSetting, 0);
    EXPECT_EQ(msi_get_state(m_dev), MSI_STATE_IDLE);
}

TEST_F(Stream, EnvironmentOverridesInTheStartSequence) {
    testsupport::ScopedEnv reg8("MSI_REG8", "f280");
    testsupport::ScopedEnv extra("MSI_EXTRA_REGS", "0a:123,zz:1,0b:4567,,0c:1");
    open();
    msiemu::clearControlLog(m_id);
    ASSERT_EQ(msi_start_rx(m_dev, nullptr, nullptr), MSI_OK);
    auto writes = writesBeforeStart(m_id);
    ASSERT_GE(writes.size(), 12u);
    // Extra registers follow the clock words; the malformed pair is skipped and the list ends
    // at the empty element.
    EXPECT_EQ(writes[8], (RegWrite{0x0A, 0x123}));
    EXPECT_EQ(writes[9], (RegWrite{0x0B, 0x4567}));
    EXPECT_EQ(writes[10], (RegWrite{8, 0xF280}));  // the band's front-end word overridden
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
}

TEST_F(Stream, BlocksAreCountedAndDelivered) {
    open();
    Sink sink;
    ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
    EXPECT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_ERR_STREAMING);
    EXPECT_EQ(msi_get_state(m_dev), MSI_STATE_STREAMING);
    const uint64_t wanted = static_cast<uint64_t>(2'048'000 * STREAM_SECONDS);
    ASSERT_TRUE(waitFor([&] { return sink.pairs.load() >= wanted; },
                        std::chrono::milliseconds(static_cast<int>(STREAM_SECONDS * 10'000))));
    ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
    msi_stats_t s = stats();
    EXPECT_EQ(s.startup_blocks, 33u);
    EXPECT_EQ(s.stale_blocks, 0u);
    EXPECT_EQ(s.samples_lost, 0u);
    EXPECT_EQ(s.gap_events, 0u);
    EXPECT_EQ(s.resyncs, 0u);
    EXPECT_EQ(s.usb_errors, 0u);
    EXPECT_EQ(s.stalls, 0u);
    EXPECT_EQ(s.samples, sink.pairs.load());
    EXPECT_EQ(sink.oddSizedCalls.load(), 0u);
    // Every block the bridge sent reached the callback except the start-up ones.
    EXPECT_EQ(s.samples, (msiemu::state(m_id).blocksSent - 33) * 252);
    float rms = 0, peak = 0;
    msi_get_level(m_dev, &rms, &peak);
    // Tone at -80 dB with 50 dB of gain: -30 dBFS amplitude, 3 dB less as RMS of I and Q.
    EXPECT_NEAR(rms, -33.0f, 1.0f);
    EXPECT_NEAR(peak, -30.0f, 1.0f);
}

TEST_F(Stream, SequenceFaultsAreCounted) {
    struct Row {
        const char* name;
        msiemu::Faults faults;
        std::function<void(int)> during;
        std::function<void(const msi_stats_t&)> check;
    };
    msiemu::Faults stale;
    stale.staleBlocksAtStart = 3;
    msiemu::Faults shortPackets;
    shortPackets.shortPackets = true;
    msiemu::Faults packetErrors;
    packetErrors.packetErrorEvery = 97;
    const Row rows[] = {
        {"stale_blocks_before_sync",   stale,        nullptr,
         [](const msi_stats_t& s) {
             EXPECT_EQ(s.stale_blocks, 3u);
             EXPECT_EQ(s.startup_blocks, 33u);
             EXPECT_EQ(s.samples_lost, 0u);
         }},
        {"forward_jump_of_two_blocks",
         {},
         [](int id) { msiemu::skipBlocks(id, 2); },
         [](const msi_stats_t& s) {
             EXPECT_EQ(s.samples_lost, 504u);
             EXPECT_EQ(s.gap_events, 1u);
             EXPECT_EQ(s.resyncs, 0u);
         }},
        {"backward_jump",
         {},
         [](int id) { msiemu::jumpBack(id, 3); },
         [](const msi_stats_t& s) {
             EXPECT_EQ(s.resyncs, 1u);
             EXPECT_EQ(s.samples_lost, 0u);
             EXPECT_EQ(s.gap_events, 0u);
         }},
        {"packets_split_blocks",       shortPackets, nullptr,
         [](const msi_stats_t& s) {
             EXPECT_EQ(s.startup_blocks, 33u);
             EXPECT_EQ(s.samples_lost, 0u);
             EXPECT_EQ(s.gap_events, 0u);
             EXPECT_EQ(s.resyncs, 0u);
         }},
        {"failing_packets",            packetErrors, nullptr,
         [](const msi_stats_t& s) {
             EXPECT_GT(s.usb_errors, 0u);
             EXPECT_GT(s.gap_events, 0u);
             EXPECT_EQ(s.samples_lost % 252, 0u);
             EXPECT_GE(s.samples_lost, 252 * s.gap_events);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::setFaults(m_id, row.faults);
        if (!m_dev) {
            open();
        }
        Sink sink;
        ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
        ASSERT_TRUE(waitFor([&] { return sink.pairs.load() >= 100 * 252; }));
        if (row.during) {
            row.during(m_id);
        }
        uint64_t seen = sink.pairs.load();
        ASSERT_TRUE(waitFor([&] { return sink.pairs.load() >= seen + 400 * 252; }));
        ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
        msi_stats_t s = stats();
        row.check(s);
        EXPECT_EQ(s.samples, sink.pairs.load());
        EXPECT_EQ(sink.oddSizedCalls.load(), 0u);
    }
}

TEST_F(Stream, NullCallbackStillCounts) {
    open();
    ASSERT_EQ(msi_start_rx(m_dev, nullptr, nullptr), MSI_OK);
    ASSERT_TRUE(waitFor([&] { return stats().samples > 50'000; }));
    ASSERT_TRUE(waitFor([&] {
        float rms = 0;
        msi_get_level(m_dev, &rms, nullptr);
        return rms > -120.0f;
    }));
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
}

TEST_F(Stream, SubmitFailures) {
    open();
    msiemu::Faults none;
    none.failingSubmits = 10'000;
    msiemu::setFaults(m_id, none);
    EXPECT_EQ(msi_start_rx(m_dev, nullptr, nullptr), MSI_ERR_USB);
    EXPECT_EQ(msi_get_state(m_dev), MSI_STATE_IDLE);
    EXPECT_FALSE(msiemu::state(m_id).streaming);
    EXPECT_EQ(msiemu::state(m_id).altSetting, 0);

    // Out of memory after four submissions: the stream runs on those four.
    msiemu::Faults four;
    four.submitsBeforeFailure = 4;
    four.failingSubmits = 124;
    msiemu::setFaults(m_id, four);
    Sink sink;
    ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
    // (Four transfers buffer only 8 ms: on a loaded machine blocks may be lost, which is the
    // point of having 128.)
    ASSERT_TRUE(waitFor([&] { return sink.pairs.load() >= 400 * 252; }));
    EXPECT_EQ(msiemu::state(m_id).peakInFlight, 4);
    EXPECT_EQ(msi_stop_rx(m_dev), MSI_OK);
}

TEST_F(Stream, ExperimentalBulkPath) {
    open();
    {
        testsupport::ScopedEnv off("MSI_EXPERIMENTAL_BULK", std::nullopt);
        EXPECT_EQ(msi_set_transfer(m_dev, 1), MSI_ERR_UNSUPPORTED);
    }
    testsupport::ScopedEnv on("MSI_EXPERIMENTAL_BULK", "1");
    EXPECT_EQ(msi_set_transfer(m_dev, 2), MSI_ERR_RANGE);
    ASSERT_EQ(msi_set_transfer(m_dev, 1), MSI_OK);
    Sink sink;
    ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
    EXPECT_EQ(msiemu::state(m_id).altSetting, 3);
    EXPECT_EQ(msi_set_transfer(m_dev, 0), MSI_ERR_STREAMING);
    ASSERT_TRUE(waitFor([&] { return sink.pairs.load() >= 2'000 * 252; }));
    ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
    msi_stats_t s = stats();
    EXPECT_EQ(s.startup_blocks, 33u);
    EXPECT_EQ(s.samples_lost, 0u);
    EXPECT_EQ(s.usb_errors, 0u);
    EXPECT_EQ(s.samples, (msiemu::state(m_id).blocksSent - 33) * 252);
}

// Transfer set-up from the environment, read at open: out-of-range values fall back to the
// defaults of 16 packets and 128 transfers.
TEST(StreamEnvironment, TransferSetUp) {
    struct Row {
        const char* name;
        const char* packets;
        const char* transfers;
        const char* alt;
        int wantPackets;
        int wantTransfers;
        int wantAlt;
        int wantBytes;
    };
    const Row rows[] = {
        {"defaults",               nullptr, nullptr, nullptr, 16, 128, 1, 16 * 3072},
        {"packets_zero",           "0",     nullptr, nullptr, 16, 128, 1, 16 * 3072},
        {"packets_600",            "600",   nullptr, nullptr, 16, 128, 1, 16 * 3072},
        {"packets_32",             "32",    nullptr, nullptr, 32, 128, 1, 32 * 3072},
        {"transfers_one",          nullptr, "1",     nullptr, 16, 128, 1, 16 * 3072},
        {"transfers_four",         nullptr, "4",     nullptr, 16, 4,   1, 16 * 3072},
        {"transfers_not_a_number", nullptr, "12x",   nullptr, 16, 128, 1, 16 * 3072},
        {"alternate_setting_2",    "8",     "8",     "2",     8,  8,   2, 8 * 2048 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::reset();
        int id = msiemu::addDevice(msiemu::DeviceSpec{});
        testsupport::ScopedEnv packets(
            "MSI_ISO_PACKETS",
            row.packets ? std::optional<std::string>(row.packets) : std::nullopt);
        testsupport::ScopedEnv transfers(
            "MSI_NUM_XFERS",
            row.transfers ? std::optional<std::string>(row.transfers) : std::nullopt);
        testsupport::ScopedEnv alt("MSI_ALT",
                                   row.alt ? std::optional<std::string>(row.alt) : std::nullopt);
        msi_device_t* dev = nullptr;
        ASSERT_EQ(msi_open(&dev, 0), MSI_OK);
        Sink sink;
        ASSERT_EQ(msi_start_rx(dev, Sink::callback, &sink), MSI_OK);
        ASSERT_TRUE(waitFor([&] { return sink.pairs.load() >= 100 * 252; }));
        msiemu::ReceiverState rx = msiemu::state(id);
        EXPECT_EQ(rx.isoPacketsPerTransfer, row.wantPackets);
        EXPECT_EQ(rx.peakInFlight, row.wantTransfers);
        EXPECT_EQ(rx.altSetting, row.wantAlt);
        EXPECT_EQ(rx.transferBytes, row.wantBytes);
        ASSERT_EQ(msi_stop_rx(dev), MSI_OK);
        msi_close(dev);
    }
    EXPECT_EQ(msiemu::misuses(), 0);
}

// With a short queue of transfers the caller must resubmit each in time for the bridge never to
// overflow: two or three transfers at 6 MS/s are a few milliseconds of slack. A thread that is
// descheduled for longer than that on a busy machine loses samples whatever the driver does, so
// each queue gets a few runs of half a second and one of them must lose nothing; a driver that
// resubmits late or not at all loses in every run.
TEST(StreamEnvironment, ShortQueuesLoseNothing) {
    struct Run {
        msi_stats_t stats{};
        bool started = false;
    };
    auto runOnce = [](const char* transfers) {
        Run run;
        msiemu::reset();
        msiemu::addDevice(msiemu::DeviceSpec{});
        testsupport::ScopedEnv queue("MSI_NUM_XFERS", std::optional<std::string>(transfers));
        msi_device_t* dev = nullptr;
        if (msi_open(&dev, 0) != MSI_OK) {
            return run;
        }
        Sink sink;
        if (msi_set_sample_rate(dev, 6'000'000) == MSI_OK
            && msi_start_rx(dev, Sink::callback, &sink) == MSI_OK) {
            run.started = waitFor([&] { return sink.pairs.load() >= 3'000'000; });
            run.started = msi_stop_rx(dev) == MSI_OK && run.started;
            msi_get_stats(dev, &run.stats);
        }
        msi_close(dev);
        return run;
    };
    for (const char* transfers : {"2", "3", "128"}) {
        // Slowed by a sanitizer, a queue of a few milliseconds runs dry: only the long one is
        // tried.
        if (testsupport::kSanitized && std::string_view(transfers) != "128") {
            continue;
        }
        SCOPED_TRACE(transfers);
        Run run;
        for (int attempt = 0; attempt < 3; ++attempt) {
            run = runOnce(transfers);
            ASSERT_TRUE(run.started);
            if (run.stats.samples_lost == 0 && run.stats.gap_events == 0) {
                break;
            }
        }
        // Under ThreadSanitizer even the long queue runs dry beside the other tests: the run
        // still checks the stream's threads, not its pace.
        if (!testsupport::kBelowRealTime) {
            EXPECT_EQ(run.stats.samples_lost, 0u);
            EXPECT_EQ(run.stats.gap_events, 0u);
        }
        EXPECT_EQ(run.stats.usb_errors, 0u);
    }
    EXPECT_EQ(msiemu::misuses(), 0);
}

// DC offsets and gain/phase imbalance of the receiver are learnt and removed from the delivered
// pairs once enough of them have been seen.
TEST_F(Stream, IqCorrectionRemovesImbalance) {
    struct Moments {
        std::mutex m;
        bool on = false;
        double n = 0, si = 0, sq = 0, sii = 0, sqq = 0, siq = 0;
        static void callback(const int16_t* iq, size_t pairs, void* user) {
            auto* self = static_cast<Moments*>(user);
            std::lock_guard lock(self->m);
            if (!self->on) {
                return;
            }
            for (size_t k = 0; k < pairs; ++k) {
                double i = iq[2 * k], q = iq[2 * k + 1];
                self->n += 1;
                self->si += i;
                self->sq += q;
                self->sii += i * i;
                self->sqq += q * q;
                self->siq += i * q;
            }
        }
    };
    msiemu::Scene scene;
    scene.sources.push_back(msiemu::makeNoise(-60.0, 7));
    scene.dcI = 0.02;
    scene.dcQ = -0.015;
    scene.iqGain = 1.15;
    scene.iqPhaseRad = 0.08;
    msiemu::setScene(m_id, scene);
    open();
    ASSERT_EQ(msi_set_iq_correction(m_dev, 1), MSI_OK);
    EXPECT_EQ(msi_get_iq_correction(m_dev), 1);
    Moments mo;
    ASSERT_EQ(msi_start_rx(m_dev, Moments::callback, &mo), MSI_OK);
    ASSERT_TRUE(waitFor([&] { return stats().samples > 600'000; }));
    {
        std::lock_guard lock(mo.m);
        mo.on = true;
    }
    ASSERT_TRUE(waitFor([&] { return stats().samples > 1'000'000; }));
    ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
    std::lock_guard lock(mo.m);
    ASSERT_GT(mo.n, 100'000.0);
    double mi = mo.si / mo.n, mq = mo.sq / mo.n;
    double vi = mo.sii / mo.n - mi * mi, vq = mo.sqq / mo.n - mq * mq;
    double c = mo.siq / mo.n - mi * mq;
    // Uncorrected: DC of 655 and -492, Q 15 % stronger and correlated with I by sin(0.08).
    EXPECT_NEAR(mi, 0.0, 30.0);
    EXPECT_NEAR(mq, 0.0, 30.0);
    EXPECT_NEAR(vq / vi, 1.0, 0.03);
    EXPECT_NEAR(c / std::sqrt(vi * vq), 0.0, 0.02);
}

// The emulated bridge packs and the driver unpacks each of the four sample formats, written
// independently: the tone arrives at its level and every block is accounted for.
TEST_F(Stream, EveryFormatCarriesTheSignal) {
    struct Row {
        const char* name;
        uint32_t format;
        uint32_t rate;
        uint32_t pairsPerBlock;
    };
    // Every format at a modest rate: this is about the bit layouts, not throughput.
    const Row rows[] = {
        {"format_1_14_bit",        1, 2'048'000, 252},
        {"format_2_12_bit",        2, 2'048'000, 336},
        {"format_3_10_bit_scaled", 3, 2'048'000, 384},
        {"format_4_8_bit",         4, 2'048'000, 504},
    };
    msiemu::Scene scene;
    scene.sources.push_back(msiemu::makeTone(100'300'000.0, -70.0));  // -20 dBFS at 50 dB
    msiemu::setScene(m_id, scene);
    open();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ASSERT_EQ(msi_set_format(m_dev, 0), MSI_OK);
        ASSERT_EQ(msi_set_sample_rate(m_dev, row.rate), MSI_OK);
        ASSERT_EQ(msi_set_format(m_dev, row.format), MSI_OK);
        Sink sink;
        sink.pairsPerBlock = row.pairsPerBlock;
        const uint64_t blocksBefore = msiemu::state(m_id).blocksSent;
        ASSERT_EQ(msi_start_rx(m_dev, Sink::callback, &sink), MSI_OK);
        ASSERT_TRUE(waitFor([&] { return sink.pairs.load() >= 400 * row.pairsPerBlock; }));
        // Two level periods of this stream, so the reading is not the previous row's.
        std::this_thread::sleep_for(std::chrono::milliseconds(600));
        float rms = 0, peak = 0;
        msi_get_level(m_dev, &rms, &peak);
        ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
        EXPECT_EQ(msiemu::state(m_id).format, static_cast<int>(row.format));
        msi_stats_t s = stats();
        EXPECT_EQ(s.startup_blocks, 33u);
        EXPECT_EQ(s.samples_lost, 0u);
        EXPECT_EQ(s.samples,
                  (msiemu::state(m_id).blocksSent - blocksBefore - 33) * row.pairsPerBlock);
        EXPECT_EQ(sink.oddSizedCalls.load(), 0u);
        EXPECT_NEAR(rms, -23.0f, 0.5f);
        EXPECT_NEAR(peak, -20.0f, 0.5f);
    }
}

// MSI_IF_MODE and MSI_IF_BW replace the IF mode and filter bits of tuner word 0 at every
// programming; MSI_RT=0 leaves the USB thread at the normal policy.
TEST_F(Stream, TunerWordOverridesAndNormalPolicy) {
    testsupport::ScopedEnv ifMode("MSI_IF_MODE", "1");
    testsupport::ScopedEnv ifBw("MSI_IF_BW", "5");
    testsupport::ScopedEnv rt("MSI_RT", "0");
    testsupport::ScopedEnv debug("MSI_DEBUG", "1");
    open();
    ::testing::internal::CaptureStderr();
    ASSERT_EQ(msi_start_rx(m_dev, nullptr, nullptr), MSI_OK);
    ASSERT_TRUE(waitFor([&] { return stats().samples > 10'000; }));
    msiemu::ReceiverState rx = msiemu::state(m_id);
    EXPECT_EQ((rx.tunerWord[0] >> 12) & 3u, 1u);
    EXPECT_EQ((rx.tunerWord[0] >> 14) & 7u, 5u);
    EXPECT_EQ(rx.filterHz, 6'000'000u);
    ASSERT_EQ(msi_set_frequency(m_dev, 104'300'000), MSI_OK);  // a retune keeps them
    EXPECT_EQ((msiemu::state(m_id).tunerWord[0] >> 14) & 7u, 5u);
    ASSERT_EQ(msi_stop_rx(m_dev), MSI_OK);
    std::string log = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("[msi2500] USB thread: policy SCHED_OTHER (0)\n"), std::string::npos) << log;
}

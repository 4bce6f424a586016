// SPDX-License-Identifier: MIT
#include "core/signal/demodulator.h"

#include <cmath>
#include <memory>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "core/signal/pilot_meter.h"
#include "core/signal/rds_decoder.h"
#include "core/signal/spectrum_analyser.h"
#include "signals.h"

namespace {

namespace sig = sondrelix::signals;

// Feeds synthetic IQ signals to the demodulator and the spectrum analyser and checks what comes
// out. Samples go in as pairs, interleaved or in two arrays, at 2.4 million pairs per second. The
// demodulator appends audio to the caller's vector and, in wide FM, passes the multiplex to the
// attached pilot meter and RDS decoder. The analyser is tested on its own and smooths a frame
// against the one before.
TEST(Demodulator, BandwidthFollowsTheKernelsClamp) {
    struct Row {
        const char* name;
        DemodMode initial;
        DemodMode mode;
        std::optional<double> asked;
        double bandwidth;
    };
    // A requested width is held to the mode's limits, so 300 kHz becomes 220 kHz in wide FM and
    // 100 Hz becomes 1.5 kHz in USB. Without a request the mode's default applies.
    const Row rows[] = {
        {"nfm_default_at_creation", DemodMode::nfm, DemodMode::nfm, std::nullopt, 12500.0 },
        {"wfm_too_wide",            DemodMode::nfm, DemodMode::wfm, 300000.0,     220000.0},
        {"usb_too_narrow",          DemodMode::wfm, DemodMode::usb, 100.0,        1500.0  },
        {"am_default",              DemodMode::wfm, DemodMode::am,  std::nullopt, 10000.0 },
        {"lsb_in_range",            DemodMode::wfm, DemodMode::lsb, 3000.0,       3000.0  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Demodulator d(2'400'000.0, row.initial);
        // The first row skips setMode, so it checks the constructor's own default.
        if (row.mode != row.initial || row.asked) {
            d.setMode(row.mode, row.asked);
        }
        EXPECT_EQ(d.mode(), row.mode);
        EXPECT_DOUBLE_EQ(d.bandwidth(), row.bandwidth);
    }
}

TEST(Demodulator, RefusesRatesOffTheGrid) {
    EXPECT_NO_THROW(Demodulator(2'400'001.0, DemodMode::wfm));
    // Zero and -2.4 MHz divide evenly by 480 kHz and still have to be refused, so the remainder
    // alone can't decide. The accepted 2,400,001 shows a small tolerance, under 2 Hz.
    for (double rate : {2'400'002.0, 300'000.0, 0.0, -2'400'000.0}) {
        SCOPED_TRACE(rate);
        try {
            Demodulator d(rate, DemodMode::wfm);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& e) {
            EXPECT_NE(std::string(e.what()).find("is not a multiple of 480 kHz"),
                      std::string::npos);
        }
    }
}

// Wide FM measures the channel at 240 kHz: ten pairs make one such sample but no audio.
TEST(Demodulator, TinyBlockUpdatesPowerWithoutAudio) {
    Demodulator d(2'400'000.0, DemodMode::wfm);
    EXPECT_FLOAT_EQ(d.channelPower(), -120.0f);
    std::vector<float> iq(20, 0.5f);
    std::vector<float> audio;
    d.process(iq.data(), 10, audio);
    EXPECT_TRUE(audio.empty());
    EXPECT_NE(d.channelPower(), -120.0f);
}

TEST(Demodulator, SeparateArraysUseTheShorterCount) {
    sig::Clock clock;
    sig::FmSource fm(clock, 20'000.0, 0.5,
                     {
                         {1000.0, 0.8}
    },
                     3000.0);
    const auto iq = fm.take(1000);
    std::vector<float> re(1000), im(800);
    for (size_t i = 0; i < 1000; ++i) {
        re[i] = iq[2 * i];
        if (i < 800) {
            im[i] = iq[2 * i + 1];
        }
    }
    Demodulator split(2'400'000.0, DemodMode::nfm);
    Demodulator joined(2'400'000.0, DemodMode::nfm);
    split.setOffset(20'000.0);
    joined.setOffset(20'000.0);
    std::vector<float> a, b;
    split.process(re, im, a);
    joined.process(iq.data(), 800, b);
    // Exact equality means both runs saw the same 800 pairs and the 200 extra values in the longer
    // array left no trace.
    EXPECT_EQ(a, b);
    // Two empty results would be equal as well, so some audio is required.
    EXPECT_FALSE(a.empty());
}

// A stereo broadcast with RDS, 100 kHz above the centre, from a receiver whose clock runs 5 ppm
// fast: the wide-FM multiplex reaches the pilot meter and the RDS decoder; in narrow FM it
// reaches neither.
TEST(Demodulator, WideFmFeedsPilotMeterAndRds) {
    sig::Clock clock{2'400'000.0, 5.0, 100'000'000.0};
    sig::WfmProgram program;
    program.left = {
        {440.0, 0.6}
    };
    program.right = {
        {1000.0, 0.6}
    };
    program.rds = true;
    program.station.ps = "NORDWELL";
    program.station.pty = 10;
    const double offset = 100'000.0;
    sig::WfmSource source(clock, offset, 0.5, program);

    Demodulator d(2'400'000.0, DemodMode::wfm);
    d.setOffset(offset);
    d.pilotMeter = std::make_shared<PilotMeter>(Demodulator::kMidRate);
    d.rds = std::make_shared<RDSDecoder>();
    std::vector<float> audio;
    constexpr size_t kBlock = 24'000;  // 10 ms
    for (int i = 0; i < 200; ++i) {
        const auto iq = source.take(kBlock);
        d.process(iq.data(), kBlock, audio);
    }
    // 200 blocks of 10 ms make 2 s, gathered in one vector at 48 kHz, with 64 samples of slack.
    EXPECT_NEAR(static_cast<double>(audio.size()), 2.0 * 48000.0, 64.0);
    const auto pilot = d.pilotMeter->result();
    ASSERT_TRUE(pilot);
    EXPECT_NEAR(pilot->ppm, 5.0, 0.5);
    EXPECT_GT(pilot->pilotDB, 20.0);
    const RDSInfo info = d.rds->current();
    // The test sets no PI code or traffic flag, so these values come from the signal helper's
    // default station.
    EXPECT_EQ(info.pi, 0xC201);
    EXPECT_EQ(info.stationName, QStringLiteral("NORDWELL"));
    EXPECT_EQ(info.programTypeName(), QStringLiteral("Pop music"));
    EXPECT_TRUE(info.trafficProgram);

    // Both counters are read before the mode changes. An RDS group takes about 88 ms, so the 200
    // ms that follow would raise the group count if narrow FM still fed the decoder.
    const double seconds = d.pilotMeter->seconds();
    const int groups = info.groups;
    d.setMode(DemodMode::nfm);
    for (int i = 0; i < 20; ++i) {
        const auto iq = source.take(kBlock);
        d.process(iq.data(), kBlock, audio);
    }
    EXPECT_EQ(d.pilotMeter->seconds(), seconds);
    EXPECT_EQ(d.rds->current().groups, groups);
}

TEST(SpectrumAnalyzer, FirstFrameIsUnsmoothedAndAveragingClamps) {
    SpectrumAnalyzer s(64);
    for (float v : s.out()) {
        ASSERT_EQ(v, -120.0f);
    }
    const std::vector<float> zeros(128, 0.0f);
    // Unsmoothed: the -140 dB floor, not halfway from -120.
    for (float v : s.analyze(zeros.data())) {
        ASSERT_FLOAT_EQ(v, -140.0f);
    }
    // A full-scale tone on bin 8 (DC sits at output bin 32) with averaging clamped to 0.99.
    s.setAveraging(5.0f);
    // The getter returns the value as set; the clamp shows only in the result.
    EXPECT_EQ(s.averaging(), 5.0f);
    std::vector<float> tone(128);
    for (int i = 0; i < 64; ++i) {
        tone[2 * i] = static_cast<float>(std::cos(2.0 * std::numbers::pi * 8 * i / 64));
        tone[2 * i + 1] = static_cast<float>(std::sin(2.0 * std::numbers::pi * 8 * i / 64));
    }
    const auto& out = s.analyze(tone.data());
    // The last frame was at -140 dB and the tone is at 0 dB, so the clamped weight gives -138.6.
    // An unclamped 5 would give -700.
    EXPECT_NEAR(out[40], 0.99 * -140.0 + 0.01 * 0.0, 1e-3);

    s.reset();
    EXPECT_NEAR(s.analyze(tone.data())[40], 0.0, 1e-3);

    // 32 is a power of two like the accepted 64, so its refusal shows a lower limit on the size as
    // well.
    EXPECT_THROW(SpectrumAnalyzer(100), std::invalid_argument);
    EXPECT_THROW(SpectrumAnalyzer(32), std::invalid_argument);
    EXPECT_THROW(SpectrumAnalyzer(-4096), std::invalid_argument);
}

}  // namespace

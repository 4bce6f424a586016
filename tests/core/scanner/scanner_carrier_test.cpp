// SPDX-License-Identifier: MIT
// What the hop analysis hands the transmitter fingerprints: the carrier's place and level, hop
// after hop, for a voice that keeps its carrier near full deviation; and whether the hop heard the
// carrier from its first frame to its last.
// clang-format off
#include "msi_emulator.h"
// clang-format on

#include <algorithm>
#include <cmath>
#include <complex>
#include <random>

#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"

namespace {

constexpr double kRate = 7'200'000;
constexpr int kFft = 8192;

// The hop of a one-hop plan.
double onlyHop(const Scanner& s) {
    const std::vector<double> hops = s.plannedHops();
    EXPECT_EQ(hops.size(), 1u);
    return hops.empty() ? 0 : hops[0];
}

const ActiveSignal* signalAt(const Scanner::Snapshot& snap, double channel) {
    for (const ActiveSignal& s : snap.activeSignals) {
        if (s.frequency == channel) {
            return &s;
        }
    }
    return nullptr;
}

}  // namespace

// Over a hop's 18 ms a narrow-FM voice often stands mostly on one side of its carrier, and the
// bins within 10 dB of the peak then lie 4 kHz off it; their sum of power, over the floor of as
// many bins, moved by 8 dB with their count. The channel's power reads as the carrier: within
// what the voice itself averages to over 18 ms, and within a few hertz for AM's carrier line.
TEST(Carrier, EachHopPlacesAVoiceByItsCarrierAndReadsItsLevelSteadily) {
    struct Row {
        const char* name;
        const char* band;
        bool am;
        double channel;
        double offset;  // the radio's own error
        double deviation;
        double placedWithinHz;  // every hop
        float levelSpreadDb;    // largest minus smallest level over the hops
    };
    const Row rows[] = {
        {"narrow_fm_5_khz",   "ham2m", false, 145'737'500, -180, 5000, 2500, 2.0f},
        {"narrow_fm_2_5_khz", "pmr",   false, 446'068'750, 120,  2500, 1500, 2.0f},
 // AM's power follows what its voice averages to over the hop; its carrier does not move.
        {"am_voice",          "air",   true,  124'225'000, 40,   0,    30,   6.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scanner s(scannertest::defaultConfig());
        s.plan(scannertest::presets({QString::fromLatin1(row.band)}));
        const std::vector<double> hops = s.plannedHops();
        // The hop that holds the channel in its usable middle.
        const auto hop = std::find_if(hops.begin(), hops.end(), [&](double c) {
            return std::abs(c - row.channel) < 0.39 * kRate;
        });
        ASSERT_NE(hop, hops.end());
        msiemu::VoiceChannel voice;
        voice.freqHz = row.channel + row.offset;
        voice.levelDb = -100;
        voice.am = row.am;
        voice.deviationHz = row.deviation;
        voice.seed = 52;
        msiemu::Scene scene;
        scene.sources = {msiemu::makeVoiceChannel(voice), msiemu::makeNoise(-125, 7)};
        std::vector<std::complex<float>> iq(Scanner::kAverages * static_cast<size_t>(kFft));
        std::vector<double> offsets;
        std::vector<float> levels;
        for (int k = 0; k < 100; ++k) {
            std::fill(iq.begin(), iq.end(), std::complex<float>{});
            msiemu::renderScene(scene, 1.0 + 0.6 * k, kRate, *hop, 60, iq.data(), iq.size());
            s.analyseFrames(reinterpret_cast<const float*>(iq.data()), Scanner::kAverages, *hop);
            const Scanner::Snapshot table = s.snapshot();
            const ActiveSignal* sig = signalAt(table, row.channel);
            ASSERT_NE(sig, nullptr) << "hop " << k;
            offsets.push_back(sig->offsetHz);
            levels.push_back(sig->channelSNR);
        }
        for (double o : offsets) {
            EXPECT_NEAR(o, row.offset, row.placedWithinHz);
        }
        std::nth_element(offsets.begin(), offsets.begin() + 50, offsets.end());
        EXPECT_NEAR(offsets[50], row.offset, 100) << "the median hop";
        const auto [lo, hi] = std::minmax_element(levels.begin(), levels.end());
        EXPECT_LT(*hi - *lo, row.levelSpreadDb);
    }
}

// A hop whose first or last frames lack the carrier caught it keying up or down: its level is a
// fraction of the carrier's, and the sweep says so. So it does for a carrier so weak in the
// channel that a frame's own noise could hold as much.
TEST(Carrier, AHopThatCatchesTheKeyIsNotWhole) {
    struct Row {
        const char* name;
        int from, to;  // the frames holding the carrier
        float amplitude;
        bool whole;
    };
    const Row rows[] = {
        {"on_throughout",     0, 16, 0.01f, true },
        {"keyed_up_within",   9, 16, 0.01f, false},
        {"keyed_down_within", 0, 5,  0.01f, false},
        {"too_weak_to_tell",  0, 16, 9e-6f, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scanner s(scannertest::defaultConfig());
        s.plan(scannertest::presets({QStringLiteral("ham2m")}));
        const double hop = onlyHop(s);
        const double channel = 145'500'000;
        // Already a voice channel, so that a carrier alone keeps it one.
        ActiveSignal known;
        known.frequency = channel;
        known.presetID = QStringLiteral("ham2m");
        known.mode = DemodMode::nfm;
        known.bandwidth = 11'000;
        s.seedSignal(known);

        std::vector<float> iq(2 * Scanner::kAverages * static_cast<size_t>(kFft));
        std::mt19937 rng(5);
        std::normal_distribution<float> noise(0.0f, 1e-4f);
        const double step = 2 * M_PI * (channel + 130 - hop) / kRate;
        for (size_t k = 0; k < iq.size() / 2; ++k) {
            const int frame = static_cast<int>(k / kFft);
            const bool on = frame >= row.from && frame < row.to;
            const float a = on ? row.amplitude : 0.0f;
            iq[2 * k] = noise(rng) + a * static_cast<float>(std::cos(step * k));
            iq[2 * k + 1] = noise(rng) + a * static_cast<float>(std::sin(step * k));
        }
        const std::vector<double> found = s.analyseFrames(iq.data(), Scanner::kAverages, hop);
        ASSERT_EQ(found, std::vector<double>{channel});
        const SweepReport report = s.finishSweep({channel}, Timestamp{}, {QStringLiteral("ham2m")});
        ASSERT_EQ(report.heard.size(), 1u);
        EXPECT_EQ(report.heard[0].wholeHop, row.whole);
        if (row.amplitude > 1e-3f) {
            EXPECT_NEAR(report.heard[0].offsetHz, 130, 10);
        } else {
            EXPECT_LT(report.heard[0].channelSNR, kWholeHopMinDb);
        }
    }
}

// SPDX-License-Identifier: MIT
// A hop sampled by a receiver driven past full scale observes nothing: what it holds is the
// clipping's products as much as the band. What a receiver gives without clipping, however
// strong, is analysed.
#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"

namespace {

// One hop's frames: a tone at `offsetHz` from the centre with peak `amplitude` (full scale 1),
// cut at the converter's full scale, and `spikes` single pairs pressed against it.
std::vector<float> hop(const Scanner& scan, double amplitude, double offsetHz, int spikes = 0) {
    const std::size_t pairs = static_cast<std::size_t>(scan.fftSize()) * Scanner::kAverages;
    std::vector<float> iq(2 * pairs);
    const double step = 2 * M_PI * offsetHz / scan.config().sampleRate;
    for (std::size_t k = 0; k < pairs; ++k) {
        const double phase = step * static_cast<double>(k);
        iq[2 * k] = static_cast<float>(std::clamp(amplitude * std::cos(phase), -1.0, 0.9999));
        iq[2 * k + 1] = static_cast<float>(std::clamp(amplitude * std::sin(phase), -1.0, 0.9999));
    }
    for (int s = 0; s < spikes; ++s) {
        iq[2 * (static_cast<std::size_t>(s) * 997 % pairs)] = -1.0f;
    }
    return iq;
}

TEST(ClippedHop, TellsAClippingReceiverFromAStrongSignal) {
    struct Row {
        const char* name;
        double amplitude;
        int spikes;
        bool clipped;
    };
    const Row rows[] = {
        {"silence",                               0.0, 0,   false},
        {"strong_tone_below_full_scale",          0.9, 0,   false},
 // A peak now and then (an impulse, a tone's crest) is no overload.
        {"a_few_values_at_full_scale",            0.5, 100, false},
        {"tone_cut_at_full_scale",                1.5, 0,   true },
        {"tone_touching_full_scale_on_its_crest", 1.0, 0,   true },
        {"spikes_a_thousandth_of_the_values",     0.5, 263, true },
    };
    Scanner scan(scannertest::defaultConfig());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::vector<float> iq = hop(scan, row.amplitude, 100'000, row.spikes);
        EXPECT_EQ(Scanner::clipped(iq.data(), iq.size()), row.clipped);
    }
}

// A strong broadcast in the first hop of the FM band, tracked from the sweep before: clipped, the
// hop neither sees it nor misses it, draws nothing on the band map and counts as a clipped hop.
// The receiver no longer clipping, the hop observes again.
TEST(ClippedHop, ObservesNothing) {
    scannertest::FakeClock clock;
    Scanner scan(scannertest::defaultConfig(), clock.clock());
    scan.plan(scannertest::presets({QStringLiteral("fm")}));
    ScanWorker::Client& driver = scan.sweepDriver();
    const std::vector<double> hops = driver.beginSweep();
    ASSERT_FALSE(hops.empty());
    const double centre = hops.front();
    const double station = std::round((centre + 1'000'000) / 100'000) * 100'000;
    ActiveSignal s;
    s.frequency = station;
    s.presetID = QStringLiteral("fm");
    s.mode = DemodMode::wfm;
    s.bandwidth = 180'000;
    s.snrDB = 40;
    s.lastSeen = *clock.now;
    scan.seedSignal(s);

    const std::vector<float> iq = hop(scan, 2.0, station - centre);
    driver.analyseHop(iq.data(), Scanner::kAverages, centre);
    clock.advance(1);
    driver.finishSweep();
    Scanner::Snapshot snap = scan.snapshot();
    EXPECT_EQ(snap.clippedHops, 1);
    ASSERT_EQ(snap.activeSignals.size(), 1u) << "the clipping's products were taken as signals";
    EXPECT_EQ(snap.activeSignals[0].frequency, station);
    EXPECT_TRUE(snap.activeSignals[0].recent.empty());
    ASSERT_FALSE(snap.panoramas.empty());
    for (const BandPanorama& p : snap.panoramas) {
        for (float level : p.levels) {
            EXPECT_EQ(level, BandPanorama::kUnmeasuredDB);
        }
    }

    driver.beginSweep();
    const std::vector<float> clean = hop(scan, 0.3, station - centre);
    driver.analyseHop(clean.data(), Scanner::kAverages, centre);
    clock.advance(1);
    driver.finishSweep();
    snap = scan.snapshot();
    EXPECT_EQ(snap.clippedHops, 1);
    const auto it = std::find_if(snap.activeSignals.begin(), snap.activeSignals.end(),
                                 [&](const ActiveSignal& a) { return a.frequency == station; });
    ASSERT_NE(it, snap.activeSignals.end());
    EXPECT_FALSE(it->recent.empty());
}

}  // namespace

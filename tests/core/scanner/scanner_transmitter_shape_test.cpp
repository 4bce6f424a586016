// SPDX-License-Identifier: MIT
// One transmitter is one channel in the hop analysis: an AM voice is sized by its sidebands, not
// by its carrier alone, so it is a voice channel on its own frequency while a bare carrier stays
// narrow; and the receiver's mirror image of a strong signal is not taken for a transmitter.
// clang-format off
#include "msi_emulator.h"
// clang-format on

#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"

namespace {

constexpr double kRate = 7'200'000;
constexpr int kFft = 8192;
constexpr double kBinHz = kRate / kFft;

Scanner scanner(WallClock clock = {}) {
    ScanConfig config = scannertest::defaultConfig();
    config.sampleRate = kRate;
    config.fftSize = kFft;
    return Scanner(config, std::move(clock));
}

// The one hop of the "air" plan that holds 118.7 MHz.
constexpr double kAirHop = 118'000'000 + kRate * Scanner::kUsableFraction / 2 - 12'500;

// Sweeps of one hop: 16 frames of the scene from scene time t, every three seconds; the scanner's
// clock follows scene time.
SweepReport sweep(Scanner& scan, scannertest::FakeClock& clock, const msiemu::Scene& scene,
                  double t, std::set<double>* seen) {
    const Timestamp started = addSeconds(scannertest::at("2026-03-02T10:00:00Z"), t - 3.0);
    clock.set(addSeconds(started, 3.0));
    std::vector<std::complex<float>> iq(16 * static_cast<size_t>(kFft));
    msiemu::renderScene(scene, t, kRate, kAirHop, 0.0, iq.data(), iq.size());
    const auto found = scan.analyseFrames(reinterpret_cast<const float*>(iq.data()), 16, kAirHop);
    seen->insert(found.begin(), found.end());
    return scan.finishSweep(std::set<double>(found.begin(), found.end()), started,
                            {QStringLiteral("air")});
}

TEST(TransmitterShape, AnAmVoiceIsOneVoiceChannelABareCarrierStaysNarrow) {
    struct Row {
        const char* name;
        std::shared_ptr<msiemu::SignalSource> source;
        bool voice;
    };
    msiemu::VoiceChannel am;
    am.freqHz = 118'700'000;
    am.levelDb = -100;
    am.am = true;
    am.seed = 21;
    const Row rows[] = {
        {"am_voice",                          msiemu::makeVoiceChannel(am), true },
        { "bare_carrier", msiemu::makeTone(118'700'000 + 300,                         -94), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msiemu::Scene scene;
        scene.sources = {row.source, msiemu::makeNoise(-125, 7)};
        scannertest::FakeClock clock;
        Scanner scan = scanner(clock.clock());
        scan.plan(scannertest::presets({QStringLiteral("air")}));
        std::set<double> seen;
        SweepReport last;
        for (int k = 0; k < 25; ++k) {  // 75 s
            last = sweep(scan, clock, scene, 2.0 + 3.0 * k, &seen);
        }
        EXPECT_EQ(seen, std::set<double>{118'700'000});
        const auto tracked = scan.snapshot().activeSignals;
        ASSERT_EQ(tracked.size(), 1u);
        const ActiveSignal& s = tracked[0];
        EXPECT_EQ(s.isVoiceWidth(), row.voice) << s.bandwidth;
        EXPECT_EQ(s.confirmed(), row.voice);
        // Always on for over a minute: a narrow carrier is marked, a voice never.
        EXPECT_EQ(s.isInterference, !row.voice);
        if (row.voice) {
            EXPECT_EQ(s.mode, DemodMode::am);
            ASSERT_EQ(last.heard.size(), 1u);
            EXPECT_EQ(last.heard[0].frequency, 118'700'000);
        }
    }
}

// The hop's spectrum holds a strong signal 1 MHz above the centre and, 1 MHz below it, a weak
// one: the receiver's image of the strong one when it stands 50 dB down (as the images of strong
// broadcasts do), a transmitter of its own when only 20 dB down.
TEST(TransmitterShape, TheMirrorImageOfAStrongSignalIsNoTransmitter) {
    struct Row {
        const char* name;
        float weakDb;
        bool weakListed;
    };
    const Row rows[] = {
        {"image_50_db_down",       -90, false},
        {"transmitter_20_db_down", -60, true },
    };
    const double centre = 150'006'250;
    const int offsetBins = 1138;  // 1.0002 MHz
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<float> db(kFft, -110.0f);
        for (int k = -4; k <= 4; ++k) {
            const float shape = -3.0f * static_cast<float>(k * k);
            db[static_cast<size_t>(kFft / 2 + offsetBins + k)] = -40 + shape;
            db[static_cast<size_t>(kFft / 2 - offsetBins - k)] = row.weakDb + shape;
        }
        Scanner scan = scanner();
        scan.plan(scannertest::presets({QStringLiteral("vhfbiz")}));
        const auto seen = scan.analyse(db.data(), centre);
        const double strong = Presets::byID(QStringLiteral("vhfbiz"))->snap(centre + 1'000'176);
        const double weak = Presets::byID(QStringLiteral("vhfbiz"))->snap(centre - 1'000'176);
        const std::set<double> expected =
            row.weakListed ? std::set<double>{weak, strong} : std::set<double>{strong};
        EXPECT_EQ(std::set<double>(seen.begin(), seen.end()), expected);
    }
}

}  // namespace

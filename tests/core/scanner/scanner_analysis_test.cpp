// SPDX-License-Identifier: MIT
#include <cmath>

#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"

namespace {

constexpr int kN = 8192;
constexpr double kBinHz = 7'200'000.0 / kN;  // 878.90625 Hz

// A flat -100 dB spectrum; bumps are laid on it by the tests.
std::vector<float> flat() {
    return std::vector<float>(kN, -100.0f);
}

double freqOf(int bin, double centre) {
    return (bin - kN / 2) * kBinHz + centre;
}

msid_signal_t detection(int lo, int hi, int peak, float snr) {
    msid_signal_t d{};
    d.lo_bin = lo;
    d.hi_bin = hi;
    d.peak_bin = peak;
    d.centre_bin = peak;
    d.bandwidth_hz = (hi - lo + 1) * kBinHz;
    d.peak_db = -100 + snr;
    d.snr_db = snr;
    d.channel_snr_db = snr;
    return d;
}

const ListenPreset& preset(const char* id) {
    return *Presets::byID(QString::fromLatin1(id));
}

ModeGuess guess(const char* id, double channel, const msid_signal_t& d,
                const std::vector<float>& db, float cv = 1.0f) {
    return Scanner::guessMode(preset(id), channel, d, db.data(), kBinHz, [cv] { return cv; });
}

}  // namespace

TEST(HopAnalysis, OnlyTheUsableMiddleIsDetectedAndDrawn) {
    Scanner s(scannertest::defaultConfig());
    const double centre = 150'000'000;
    // vhfbiz attributes the detections; x, not in the band plan, draws one picture over the hop.
    s.plan({
        preset("vhfbiz"), scannertest::customPreset(QStringLiteral("x"), {{140e6, 160e6}},
          0)
    });
    std::vector<float> db = flat();
    for (int i : {880, 881, 7300, 7301}) {  // outside 901..7290
        db[static_cast<size_t>(i)] = -40;
    }
    db[1500] = -40;  // inside
    const auto channels = s.analyse(db.data(), centre);
    ASSERT_EQ(channels.size(), 1u);
    EXPECT_NEAR(channels[0], preset("vhfbiz").snap(freqOf(1500, centre)), 1e-6);

    const auto snap = s.snapshot();
    const auto it = std::find_if(snap.panoramas.begin(), snap.panoramas.end(),
                                 [](const auto& p) { return p.id == QStringLiteral("x#0"); });
    ASSERT_NE(it, snap.panoramas.end());
    const auto cellOf = [&](int bin) {
        return static_cast<size_t>((freqOf(bin, centre) - 140e6) / 5000);
    };
    EXPECT_FLOAT_EQ(it->levels[cellOf(880)], -140.0f);   // never drawn
    EXPECT_FLOAT_EQ(it->levels[cellOf(7301)], -140.0f);  // never drawn
    EXPECT_FLOAT_EQ(it->levels[cellOf(1500)], -40.0f);
    EXPECT_FLOAT_EQ(it->noiseFloor, -100.0f);
}

TEST(HopAnalysis, BandPictureShowsTheFloorNextToTheCentre) {
    Scanner s(scannertest::defaultConfig());
    const double centre = 150'000'000;
    s.plan({
        scannertest::customPreset(QStringLiteral("x"), {{140e6, 160e6}},
         0)
    });
    std::vector<float> db = flat();
    for (int i = kN / 2 - 21; i <= kN / 2 + 21; ++i) {
        db[static_cast<size_t>(i)] = -30;  // the receiver's DC spike
    }
    db[kN / 2 + 22] = -30;  // just outside the 22-bin guard
    s.analyse(db.data(), centre);
    const auto p = s.snapshot().panoramas.at(0);
    const auto cellOf = [&](int bin) {
        return static_cast<size_t>((freqOf(bin, centre) - 140e6) / 5000);
    };
    EXPECT_FLOAT_EQ(p.levels[cellOf(kN / 2)], -100.0f);
    EXPECT_FLOAT_EQ(p.levels[cellOf(kN / 2 + 22)], -30.0f);
}

TEST(HopAnalysis, CellsBlendAfterTheFirstMeasurement) {
    Scanner s(scannertest::defaultConfig());
    const double centre = 150'000'000;
    s.plan({
        scannertest::customPreset(QStringLiteral("x"), {{140e6, 160e6}},
         0)
    });
    const int bin = 2000;
    const auto cell = static_cast<size_t>((freqOf(bin, centre) - 140e6) / 5000);
    // Every bin of that cell at the same level, so the cell's hop value is exact.
    auto withCell = [&](float level) {
        std::vector<float> db = flat();
        for (int i = 0; i < kN; ++i) {
            if (static_cast<size_t>((freqOf(i, centre) - 140e6) / 5000) == cell) {
                db[static_cast<size_t>(i)] = level;
            }
        }
        return db;
    };
    s.analyse(withCell(-95).data(), centre);
    EXPECT_FLOAT_EQ(s.snapshot().panoramas[0].levels[cell], -95.0f);  // replaced outright
    s.analyse(withCell(-100).data(), centre);
    s.analyse(withCell(-90).data(), centre);
    // -95 then -100 gives -98; then -90: 0.6 x -90 + 0.4 x -98 = -93.2.
    EXPECT_NEAR(s.snapshot().panoramas[0].levels[cell], -93.2f, 1e-4);
}

TEST(HopAnalysis, TwoDetectionsOfOneChannelVoteTwice) {
    Scanner s(scannertest::defaultConfig());
    s.plan({preset("ham2m")});
    const double centre = 145'500'000;
    std::vector<float> db = flat();
    db[4124] = -60;  // 145.5246 MHz
    db[4129] = -60;  // 145.5290 MHz, four low bins apart: a second detection
    const auto channels = s.analyse(db.data(), centre);
    ASSERT_EQ(channels.size(), 2u);
    EXPECT_DOUBLE_EQ(channels[0], 145'525'000);
    EXPECT_DOUBLE_EQ(channels[1], 145'525'000);
    const auto snap = s.snapshot();
    ASSERT_EQ(snap.activeSignals.size(), 1u);
    EXPECT_EQ(snap.activeSignals[0].modeVotes.at(DemodMode::nfm), 2);
    EXPECT_EQ(snap.activeSignals[0].modeReason,
              QStringLiteral("Plain carrier, no voice on it yet; using the band plan"));
    // Its carrier is placed by the whole channel: midway between the two equal peaks.
    EXPECT_NEAR(snap.activeSignals[0].offsetHz,
                (freqOf(4124, centre) + freqOf(4129, centre)) / 2 - 145'525'000, 1e-6);
}

// Between words a voice channel is a bare carrier, three bins wide: measured then, a channel
// already voice-wide keeps the width it had, while a narrow one goes on narrowing.
TEST(HopAnalysis, APauseLeavesAVoiceChannelVoiceWide) {
    struct Row {
        const char* name;
        double bandwidth;
        bool voiceAfter;
    };
    const Row rows[] = {
        {"just_voice_wide", 4'200, true },
        {"wide",            9'000, true },
        {"narrow",          3'900, false},
    };
    const double centre = 145'500'000;
    std::vector<float> db = flat();
    for (int k = 4123; k <= 4125; ++k) {
        db[static_cast<size_t>(k)] = k == 4124 ? -60 : -66;  // 145.5246 MHz
    }
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scanner s(scannertest::defaultConfig());
        s.plan({preset("ham2m")});
        ActiveSignal voice;
        voice.frequency = 145'525'000;
        voice.presetID = QStringLiteral("ham2m");
        voice.mode = DemodMode::nfm;
        voice.bandwidth = row.bandwidth;
        s.seedSignal(voice);
        ASSERT_EQ(s.analyse(db.data(), centre), std::vector<double>{145'525'000});
        const auto snap = s.snapshot();
        ASSERT_EQ(snap.activeSignals.size(), 1u);
        const double after = snap.activeSignals[0].bandwidth;
        EXPECT_EQ(snap.activeSignals[0].isVoiceWidth(), row.voiceAfter) << after;
        if (row.voiceAfter) {
            EXPECT_DOUBLE_EQ(after, row.bandwidth);
        } else {
            EXPECT_LT(after, row.bandwidth);
        }
    }
}

TEST(HopAnalysis, DetectionsOutsideThePlanAreDropped) {
    Scanner s(scannertest::defaultConfig());
    s.plan({preset("ham2m")});
    std::vector<float> db = flat();
    db[1000] = -60;  // 142.3 MHz: vhfbiz, not planned
    EXPECT_TRUE(s.analyse(db.data(), 145'500'000).empty());
    EXPECT_TRUE(s.snapshot().activeSignals.empty());
}

TEST(HopAnalysis, ReferenceHarmonics) {
    struct Row {
        double hz;
        bool harmonic;
    };
    for (const Row& r : {
             Row{144'010'000, true },
             Row{143'970'000, true },
             Row{144'060'000, false},
             Row{24'000'000,  true },
             Row{0,           true },
             Row{12'000'000,  false}
    }) {
        EXPECT_EQ(Scanner::isReferenceHarmonic(r.hz), r.harmonic) << r.hz;
    }
    // A new narrow carrier on such a channel starts marked; a wider one does not.
    for (int width : {2, 3}) {
        Scanner s(scannertest::defaultConfig());
        s.plan({preset("ham2m")});
        const double centre = 145'000'000;
        std::vector<float> db = flat();
        const int first = 4096 - 1127;  // about 144.0095 MHz
        for (int i = first; i < first + width; ++i) {
            db[static_cast<size_t>(i)] = -60;
        }
        const auto ch = s.analyse(db.data(), centre);
        ASSERT_EQ(ch.size(), 1u);
        ASSERT_DOUBLE_EQ(ch[0], 144'012'500);
        EXPECT_EQ(s.snapshot().activeSignals.at(0).isInterference, width < 3) << width;
    }
}

TEST(ModeGuessRules, BeforeTheShape) {
    const std::vector<float> db = flat();
    struct Row {
        const char* name;
        const char* preset;
        double channel;
        msid_signal_t d;
        DemodMode mode;
        const char* reason;
        int weight;
    };
    const Row rows[] = {
        {"fm_band_whatever_the_shape", "fm",     98e6,       detection(100,  101,  100,  5),     DemodMode::wfm,
         "FM broadcast band",                                                                                                                                              3},
        {"wide_signal_69_bins",        "air",    120e6,      detection(1000, 1068, 1030, 30),    DemodMode::wfm,
         "Wide signal (60 kHz), typical of FM broadcast",                                                                                                                  3},
        {"68_bins_is_not_wide",        "air",    120e6,      detection(1000, 1067, 1030, 5),     DemodMode::am,
         "Too weak to tell; using the band plan",                                                                                                                          1},
        {"three_bins_plain_carrier",   "air",    120e6,      detection(1000, 1003, 1001, 60),    DemodMode::am,
         "Plain carrier, no voice on it yet; using the band plan",                                                                                                         1},
        {"four_bins_too_weak",         "marine", 156.8e6,    detection(1000, 1004, 1002, 11.9f),
         DemodMode::nfm,                                                                                         "Too weak to tell; using the band plan",                  1},
        {"hamhf_below_10mhz_lsb",      "hamhf",  7'100'000,  detection(1000, 1001, 1000, 30),
         DemodMode::lsb,                                                                                         "Plain carrier, no voice on it yet; using the band plan", 1},
        {"hamhf_above_10mhz_usb",      "hamhf",  14'200'000, detection(1000, 1001, 1000, 30),
         DemodMode::usb,                                                                                         "Plain carrier, no voice on it yet; using the band plan", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ModeGuess g = guess(row.preset, row.channel, row.d, db);
        EXPECT_EQ(g.mode, row.mode);
        EXPECT_EQ(g.reason, QString::fromLatin1(row.reason));
        EXPECT_EQ(g.weight, row.weight);
    }
}

TEST(ModeGuessRules, Shape) {
    // Nine bins, peak in the middle; levels relative to the floor of -100 dB.
    auto shaped = [](std::vector<float> levels) {
        std::vector<float> db = flat();
        for (size_t k = 0; k < levels.size(); ++k) {
            db[1000 + k] = -100 + levels[k];
        }
        return db;
    };
    const msid_signal_t d = detection(1000, 1008, 1004, 30);
    // snr 30 dB: limit = 1.2 / sqrt(1000) + 0.12 = 0.158
    struct Row {
        const char* name;
        std::vector<float> levels;
        float cv;
        DemodMode mode;
        const char* reason;
    };
    const Row rows[] = {
        {"energy_above_only",
         {1, 1, 1, 1, 30, 28, 28, 28, 28},
         0.5f,  DemodMode::usb,
         "Energy on one side only, no carrier: sideband"    },
        {"energy_below_only",
         {28, 28, 28, 28, 30, 1, 1, 1, 1},
         0.5f,  DemodMode::lsb,
         "Energy on one side only, no carrier: sideband"    },
        {"steady_flat_top",
         {25, 26, 27, 28, 30, 28, 27, 26, 25},
         0.05f, DemodMode::nfm,
         "Steady amplitude: frequency modulated voice"      },
        {"carrier_with_changing_envelope",
         {5, 8, 10, 15, 30, 15, 10, 8, 5},
         0.5f,  DemodMode::am,
         "Strong centre carrier with changing amplitude: AM"},
        {"unclear",
         {25, 26, 27, 28, 30, 28, 27, 26, 25},
         0.5f,  DemodMode::nfm,
         "Unclear shape; using the band plan"               },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ModeGuess g = guess("marine", 156.8e6, d, shaped(row.levels), row.cv);
        EXPECT_EQ(g.mode, row.mode);
        EXPECT_EQ(g.reason, QString::fromLatin1(row.reason));
    }
    // snr exactly 12 dB reaches the shape rules.
    const ModeGuess g12 = guess("marine", 156.8e6, detection(1000, 1008, 1004, 12),
                                shaped({25, 26, 27, 28, 30, 28, 27, 26, 25}), 0.01f);
    EXPECT_EQ(g12.reason, QStringLiteral("Steady amplitude: frequency modulated voice"));
}

// The detector searches a hop's usable bins alone. A voice on a channel just past the first or
// the last of them shows only its near flank there, whose middle lies a channel off: it is left
// to the neighbouring hop, which sees it whole, rather than heard on the channel next to its
// own. A voice whole inside the usable bins next to their end is heard on its own channel.
TEST(HopAnalysis, AVoiceCutByTheEndOfTheUsableBinsIsNotHeardOnTheNextChannel) {
    Scanner s(scannertest::defaultConfig());
    s.plan({preset("ham70")});
    const double channel = 435'000'000;
    struct Row {
        const char* name;
        bool upper;     // past the last usable bin (7,290), or before the first (901)
        double pastHz;  // how far the channel lies beyond that bin; below 0, inside it
        bool heard;
    };
    const Row rows[] = {
        {"upper_3k_past",   true,  3'000,  false},
        {"upper_6k_past",   true,  6'000,  false},
        {"upper_9k_past",   true,  9'000,  false},
        {"upper_8k_inside", true,  -8'000, true },
        {"lower_3k_past",   false, 3'000,  false},
        {"lower_6k_past",   false, 6'000,  false},
        {"lower_9k_past",   false, 9'000,  false},
        {"lower_8k_inside", false, -8'000, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        s.clear();
        const double centre = std::round(row.upper ? channel - row.pastHz - 3194 * kBinHz
                                                   : channel + row.pastHz + 3195 * kBinHz);
        // A voice in a hop's average: a hump falling 2 dB a bin either side of its middle.
        const double middle = (channel - centre) / kBinHz + kN / 2;
        std::vector<float> db = flat();
        for (int k = 0; k < kN; ++k) {
            const double d = std::fabs(k - middle);
            if (d <= 15) {
                db[static_cast<size_t>(k)] = static_cast<float>(-50 - 2 * d);
            }
        }
        const std::vector<double> channels = s.analyse(db.data(), centre);
        for (double c : channels) {
            EXPECT_EQ(c, channel) << "heard on another channel";
        }
        if (row.heard) {
            EXPECT_EQ(channels, std::vector<double>{channel});
        }
    }
}

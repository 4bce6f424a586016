// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include "core/scanner/scanner.h"
#include "scanner_fixtures.h"
#include "scanner_fixtures_scan.h"
#include "scoped_env.h"

using scannertest::customPreset;

TEST(ScanPlan, HopsPerSweepForTheBandPlan) {
    struct Row {
        const char* name;
        QStringList bands;
        int hops;
    };
    QStringList all;
    for (const ListenPreset& p : Presets::all()) {
        all << p.id;
    }
    const Row rows[] = {
        {"default_selection",   scannertest::defaultBands(), 19},
        {"all_ten_bands",       all,                         38},
        {"fm_only",             {QStringLiteral("fm")},      4 },
        {"vhfbiz_three_ranges", {QStringLiteral("vhfbiz")},  7 },
        {"nothing",             {},                          0 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scanner s(scannertest::defaultConfig());
        s.plan(scannertest::presets(row.bands));
        EXPECT_EQ(s.hopsPerSweep(), row.hops);
        const auto hops = s.plannedHops();
        EXPECT_TRUE(std::is_sorted(hops.begin(), hops.end()));
    }
}

TEST(ScanPlan, RangeGeometry) {
    struct Row {
        const char* name;
        ClosedRange range;
        std::vector<double> hops;
    };
    // Hops cover the range from half a 12.5 kHz step below its first channel to half a step
    // above its last: usable spans of 5,616,000 Hz from L - 6,250 Hz on.
    const double L = 150'000'000;
    const Row rows[] = {
        {"narrow_range_one_hop",     {L, L + 1e6},       {L + 2'808'000 - 6'250}                       },
        {"five_mhz_one_hop",         {L, L + 5e6},       {L + 2'808'000 - 6'250}                       },
        {"ten_mhz_two_hops",         {L, L + 10e6},      {L + 2'808'000 - 6'250, L + 8'424'000 - 6'250}},
 // The first hop ends 6,250 Hz short of the last channel's upper half.
        {"one_usable_span_two_hops",
         {L, L + 5'616'000},
         {L + 2'808'000 - 6'250, L + 8'424'000 - 6'250}                                                },
        {"a_step_less_one_hop",      {L, L + 5'603'500}, {L + 2'808'000 - 6'250}                       },
        {"inside_the_tuner_gap",     {300e6, 310e6},     {}                                            },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scanner s(scannertest::defaultConfig());
        s.plan({customPreset(QStringLiteral("x"), {row.range})});
        const auto hops = s.plannedHops();
        ASSERT_EQ(hops.size(), row.hops.size());
        for (size_t i = 0; i < hops.size(); ++i) {
            EXPECT_NEAR(hops[i], row.hops[i], 1e-6);
        }
        // Every range gets its band picture, reachable or not.
        ASSERT_EQ(s.snapshot().panoramas.size(), 1u);
        EXPECT_EQ(s.snapshot().panoramas[0].id, QStringLiteral("x#0"));
    }
}

TEST(ScanPlan, ReplanningKeepsPicturesAndTheirLevels) {
    Scanner s(scannertest::defaultConfig());
    const auto bands = scannertest::presets({QStringLiteral("air"), QStringLiteral("marine")});
    s.plan(bands);
    const auto firstHops = s.plannedHops();
    // Draw a bump into the airband picture via one analysed hop.
    std::vector<float> db(8192, -100.0f);
    for (int i = 3000; i < 3010; ++i) {
        db[static_cast<size_t>(i)] = -40.0f;
    }
    s.analyse(db.data(), firstHops[0]);
    const auto before = s.snapshot().panoramas;
    s.plan(bands);
    EXPECT_EQ(s.plannedHops(), firstHops);
    EXPECT_EQ(s.snapshot().panoramas, before);
    // Pictures of bands that leave the plan stay too.
    s.plan(scannertest::presets({QStringLiteral("pmr")}));
    EXPECT_EQ(s.snapshot().panoramas.size(), before.size() + 1);
}

TEST(ScanConfig, EnvironmentTextsFallBackToTheDefaults) {
    struct Rate {
        const char* text;
        double rate;
    };
    for (const Rate& r : {
             Rate{"7200000",  7.2e6},
             Rate{"+2.4e6",   2.4e6},
             Rate{"0",        7.2e6},
             Rate{"-7200000", 7.2e6},
             Rate{"fast",     7.2e6},
             Rate{"inf",      7.2e6},
             Rate{"nan",      7.2e6},
             Rate{"1e30",     7.2e6},
             Rate{"7200000 ", 7.2e6}
    }) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(ScanConfig::rateFromText(r.text), r.rate);
    }
    EXPECT_EQ(ScanConfig::rateFromText(nullptr), 7.2e6);

    struct Fft {
        const char* text;
        int size;
    };
    for (const Fft& f : {
             Fft{"4096",   4096 },
             Fft{"+64",    64   },
             Fft{"65536",  65536},
             Fft{"0",      8192 },
             Fft{"-8192",  8192 },
             Fft{"1000",   8192 },
             Fft{"32",     8192 },
             Fft{"131072", 8192 },
             Fft{"8k",     8192 }
    }) {
        SCOPED_TRACE(f.text);
        EXPECT_EQ(ScanConfig::fftFromText(f.text), f.size);
    }

    struct Settle {
        const char* text;
        std::uint32_t us;
    };
    for (const Settle& t : {
             Settle{"2500",    2500   },
             Settle{"0",       0      },
             Settle{"-1",      0      },
             Settle{"1000001", 0      },
             Settle{"soon",    0      },
             Settle{"1000000", 1000000}
    }) {
        SCOPED_TRACE(t.text);
        EXPECT_EQ(ScanConfig::settleFromText(t.text), t.us);
    }
}

TEST(ScanConfig, RefusedSizesNeverReachTheSpectrumEngine) {
    for (int n : {0, -8192, 1000, 1 << 20}) {
        ScanConfig c = scannertest::defaultConfig();
        c.fftSize = n;
        c.sampleRate = n == 0 ? 0.0 : std::nan("");
        Scanner s(c);
        EXPECT_EQ(s.fftSize(), 8192) << n;
        EXPECT_EQ(s.config().sampleRate, 7.2e6) << n;
        s.plan(scannertest::presets({QStringLiteral("fm")}));
        EXPECT_EQ(s.hopsPerSweep(), 4) << n;  // and the planner ends
    }
}

TEST(ScanThread, WithoutARadioStartRefusesAndStopReturns) {
    Scanner s(scannertest::defaultConfig());
    s.plan(scannertest::presets(scannertest::defaultBands()));
    EXPECT_FALSE(s.start());
    EXPECT_FALSE(s.isRunning());
    s.stop();
}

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
        for (int sweep = 0; sweep < 2; ++sweep) {
            const auto hops = s.plannedHops(sweep);
            EXPECT_EQ(static_cast<int>(hops.size()), row.hops);
            EXPECT_TRUE(std::is_sorted(hops.begin(), hops.end()));
        }
    }
}

TEST(ScanPlan, RangeGeometry) {
    struct Row {
        const char* name;
        ClosedRange range;
        std::vector<double> hops;  // of the even sweeps; the odd ones are shifted up
    };
    // With 12.5 kHz channels a hop's usable span runs from 2,808,105.47 Hz below its centre to
    // 2,807,226.56 Hz above, hops overlap by a channel and a 2.5 kHz margin either side of it
    // (17.5 kHz), and the odd sweeps' hops lie 56,171.875 Hz above the even ones' (twice the
    // blanked 19,335.94 Hz and 8,750 Hz): the even sweeps' first hop starts 64,921.875 Hz below
    // the range, the odd sweeps' 8,750 Hz below it.
    const double L = 150'000'000;
    const double first = L - 64'921.875 + 2'808'105.46875;
    const double pitch = 5'615'332.03125 - 17'500;
    const Row rows[] = {
        {"narrow_range_one_hop",    {L, L + 1e6},       {first}               },
        {"five_mhz_one_hop",        {L, L + 5e6},       {first}               },
        {"ten_mhz_two_hops",        {L, L + 10e6},      {first, first + pitch}},
 // The even sweeps' hop ends 8,750 Hz above the range's last channel (at 5,541,660.16).
        {"widest_for_one_hop",      {L, L + 5'541'660}, {first}               },
        {"a_little_wider_two_hops", {L, L + 5'541'700}, {first, first + pitch}},
        {"inside_the_tuner_gap",    {300e6, 310e6},     {}                    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scanner s(scannertest::defaultConfig());
        s.plan({customPreset(QStringLiteral("x"), {row.range})});
        for (int sweep = 0; sweep < 2; ++sweep) {
            const auto hops = s.plannedHops(sweep);
            ASSERT_EQ(hops.size(), row.hops.size());
            for (size_t i = 0; i < hops.size(); ++i) {
                EXPECT_NEAR(hops[i], row.hops[i] + sweep * 56'171.875, 1e-6);
            }
            EXPECT_EQ(s.plannedHops(sweep + 2), hops);
        }
        // Every range gets its band picture, reachable or not.
        ASSERT_EQ(s.snapshot().panoramas.size(), 1u);
        EXPECT_EQ(s.snapshot().panoramas[0].id, QStringLiteral("x#0"));
    }
}

// What one hop sees whole: its usable bins 901 to 7,290, less the 43 bins at its centre (bin
// 4,096 and 21 either side) that hold the receiver's DC spike.
TEST(ScanPlan, AHopSeesItsUsableSpanLessItsMiddle) {
    Scanner s(scannertest::defaultConfig());
    const double c = 150'000'000;
    const double bin = 878.90625;
    const ObservedSpans spans = s.hopSpans(c);
    ASSERT_EQ(spans.spans().size(), 2u);
    EXPECT_DOUBLE_EQ(spans.spans()[0].lower, c - 3195 * bin);
    EXPECT_DOUBLE_EQ(spans.spans()[0].upper, c - 22 * bin);
    EXPECT_DOUBLE_EQ(spans.spans()[1].lower, c + 22 * bin);
    EXPECT_DOUBLE_EQ(spans.spans()[1].upper, c + 3194 * bin);
    const ListenPreset air = *Presets::byID(QStringLiteral("air"));
    EXPECT_FALSE(Scanner::observes(spans, air, c));
    EXPECT_FALSE(Scanner::observes(spans, air, c + 25'000));  // 12.5 kHz of it would be blanked
    EXPECT_TRUE(Scanner::observes(spans, air, c + 50'000));
    EXPECT_FALSE(Scanner::observes(spans, air, c + 2'800'000));  // past the usable span
}

// The bins next to a hop's centre are blanked, over more than a channel step: hops on one fixed
// pitch left the channels there unheard in every sweep, and those beside them never measured
// whole. Every channel of every band, scanned alone, with the others of the default selection
// or with all ten, lies whole inside what one of two sweeps in a row sees.
TEST(ScanPlan, EveryChannelIsObservedInOneOfAnyTwoSweepsInARow) {
    QStringList all;
    for (const ListenPreset& p : Presets::all()) {
        all << p.id;
    }
    std::vector<std::pair<std::string, QStringList>> rows;
    for (const QString& id : all) {
        rows.emplace_back(id.toStdString() + "_alone", QStringList{id});
    }
    rows.emplace_back("default_selection", scannertest::defaultBands());
    rows.emplace_back("all_ten_bands", all);
    for (const auto& [name, bands] : rows) {
        SCOPED_TRACE(name);
        Scanner s(scannertest::defaultConfig());
        const std::vector<ListenPreset> chosen = scannertest::presets(bands);
        s.plan(chosen);
        ObservedSpans seen[2];
        for (int sweep = 0; sweep < 2; ++sweep) {
            for (double hop : s.plannedHops(sweep)) {
                const ObservedSpans spans = s.hopSpans(hop);
                for (const ClosedRange& span : spans.spans()) {
                    seen[sweep].add(span.lower, span.upper);
                }
            }
        }
        int channels = 0;
        std::vector<double> unobserved;
        for (const ListenPreset& band : chosen) {
            for (const ClosedRange& range : band.bands) {
                const auto count =
                    static_cast<int>(std::floor((range.upper - range.lower) / band.step + 1e-9));
                for (int k = 0; k <= count; ++k) {
                    const double f = range.lower + k * band.step;
                    if (!scannertest::tunerReaches(static_cast<std::uint64_t>(f))) {
                        continue;
                    }
                    ++channels;
                    if (!Scanner::observes(seen[0], band, f)
                        && !Scanner::observes(seen[1], band, f)) {
                        unobserved.push_back(f);
                    }
                }
            }
        }
        EXPECT_GT(channels, 0);
        EXPECT_TRUE(unobserved.empty())
            << unobserved.size() << " of " << channels << " channels never observed, the first at "
            << static_cast<long long>(unobserved.front()) << " Hz";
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

// SPDX-License-Identifier: MIT
// Signal detector: the floor estimate, runs and gaps, overlap, crowding, the DC guard and limits,
// on small hand-made spectra.
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "msid.h"

namespace {

constexpr float kFloor = -100.0f;

msid_detect_config_t config(float threshold = 10.0f) {
    msid_detect_config_t c{};
    c.bin_hz = 1000.0;
    c.threshold_db = threshold;
    return c;
}

// A flat spectrum with plateaus [lo, hi] at the given level.
struct Plateau {
    int lo, hi;
    float db;
};
std::vector<float> spectrum(int n, std::initializer_list<Plateau> plateaus) {
    std::vector<float> s(static_cast<size_t>(n), kFloor);
    for (const Plateau& p : plateaus) {
        for (int k = p.lo; k <= p.hi; ++k) {
            s[static_cast<size_t>(k)] = p.db;
        }
    }
    return s;
}

std::vector<msid_signal_t> detect(const std::vector<float>& s, const msid_detect_config_t& c,
                                  int max = 32, float* floor = nullptr) {
    std::vector<msid_signal_t> out(static_cast<size_t>(std::max(max, 1)));
    const int n = msid_detect(s.data(), static_cast<int>(s.size()), &c, floor, out.data(), max);
    out.resize(static_cast<size_t>(n));
    return out;
}

TEST(DetectFloor, SixtyThreeBinsRefusedSixtyFourUseEightSegments) {
    std::vector<float> s(64);
    // Segment j holds 8 bins valued j*10 + 0..7 in scrambled order: its floor is j*10 + 2.
    for (int j = 0; j < 8; ++j) {
        const int order[8] = {5, 2, 7, 0, 6, 1, 4, 3};
        for (int k = 0; k < 8; ++k) {
            s[static_cast<size_t>(j * 8 + k)] = static_cast<float>(j * 10 + order[k]);
        }
    }
    std::vector<float> floor(64, 1234.0f);
    msid_signal_t rec[4];
    const msid_detect_config_t c = config(100.0f);
    EXPECT_EQ(msid_detect(s.data(), 63, &c, floor.data(), rec, 4), 0);
    EXPECT_EQ(floor[0], 1234.0f);
    EXPECT_EQ(msid_detect(s.data(), 64, &c, floor.data(), rec, 4), 0);
    // Flat before the first segment centre (bin 4) and after the last (bin 60), linear between.
    EXPECT_FLOAT_EQ(floor[0], 2.0f);
    EXPECT_FLOAT_EQ(floor[4], 2.0f);
    EXPECT_FLOAT_EQ(floor[8], 7.0f);  // halfway from segment 0's centre to segment 1's
    EXPECT_FLOAT_EQ(floor[12], 12.0f);
    EXPECT_FLOAT_EQ(floor[63], 72.0f);
}

TEST(DetectFloor, FlatSpectrumHasNoSignalsAndItsLevelAsFloor) {
    const std::vector<float> s(1024, -87.5f);
    std::vector<float> floor(1024);
    EXPECT_TRUE(detect(s, config(), 32, floor.data()).empty());
    for (float f : floor) {
        ASSERT_FLOAT_EQ(f, -87.5f);
    }
}

TEST(DetectFloor, WideSignalsLeaveTheFloorAtTheNoiseBroadRisesStay) {
    // 8192 bins in 64 segments of 128: a 216-bin plateau is a 200 kHz broadcast at 7.2 MS/s. It
    // fills most of one or two segments whatever its position, and used to become their floor.
    constexpr int n = 8192;
    struct Row {
        const char* name;
        std::vector<Plateau> plateaus;
        int probe;      // a bin whose floor is checked
        float floorDb;  // the floor expected there
    };
    std::vector<Row> rows;
    for (int shift = 0; shift < 128; shift += 16) {
        rows.push_back(
            {"one broadcast", {{4000 + shift, 4215 + shift, -50.0f}}, 4108 + shift, kFloor});
    }
    rows.push_back({
        "two broadcasts 200 kHz apart",
        {{4000, 4215, -50.0f}, {4228, 4443, -60.0f}},
        4220,
        kFloor
    });
    rows.push_back(
        {"ten segments raised: a real rise of the floor", {{2560, 3839, -80.0f}}, 3200, -80.0f});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        SCOPED_TRACE(row.probe);
        std::vector<float> s(n, kFloor);
        for (const Plateau& p : row.plateaus) {
            for (int k = p.lo; k <= p.hi; ++k) {
                s[static_cast<size_t>(k)] = p.db;
            }
        }
        std::vector<float> floor(n);
        const auto found = detect(s, config(), 32, floor.data());
        EXPECT_FLOAT_EQ(floor[static_cast<size_t>(row.probe)], row.floorDb);
        if (row.floorDb == kFloor) {
            // Every broadcast is one signal over its whole plateau, 50 or 40 dB up.
            ASSERT_EQ(found.size(), row.plateaus.size());
            for (size_t k = 0; k < found.size(); ++k) {
                EXPECT_EQ(found[k].lo_bin, row.plateaus[k].lo);
                EXPECT_EQ(found[k].hi_bin, row.plateaus[k].hi);
                EXPECT_FLOAT_EQ(found[k].snr_db, row.plateaus[k].db - kFloor);
            }
        }
    }
}

TEST(DetectRuns, GapsOfThreeBridgedFourSplit) {
    struct Row {
        const char* name;
        int gap;
        size_t signals;
    };
    const Row rows[] = {
        {"three low bins bridged", 3, 1},
        {"four low bins split",    4, 2}
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Two plateaus 40 dB up; the extents stop at the 10 dB-down edge, so the run's bridging
        // decides whether the second is scanned separately.
        const int a_hi = 300;
        const int b_lo = a_hi + row.gap + 1;
        std::vector<float> s = spectrum(1024, {
                                                  {290,  a_hi,      -60.0f},
                                                  {b_lo, b_lo + 10, -60.0f}
        });
        const auto found = detect(s, config());
        ASSERT_EQ(found.size(), row.signals);
        EXPECT_EQ(found[0].lo_bin, 290);
    }
}

TEST(DetectRuns, RecordFieldsOfOnePlateau) {
    std::vector<float> s = spectrum(1024, {
                                              {100, 109, -70.0f}
    });
    s[104] = -65.0f;
    const auto found = detect(s, config());
    ASSERT_EQ(found.size(), 1u);
    const msid_signal_t& r = found[0];
    EXPECT_EQ(r.lo_bin, 100);
    EXPECT_EQ(r.hi_bin, 109);
    EXPECT_EQ(r.peak_bin, 104);
    EXPECT_FLOAT_EQ(r.peak_db, -65.0f);
    EXPECT_FLOAT_EQ(r.snr_db, 35.0f);
    EXPECT_DOUBLE_EQ(r.bandwidth_hz, 10000.0);
    EXPECT_NEAR(r.centre_bin, 104.2, 0.3);  // pulled towards the peak
    // Ten bins at 30/35 dB over ten bins of floor.
    const double p = 9 * std::pow(10.0, 3.0) + std::pow(10.0, 3.5);
    EXPECT_NEAR(r.channel_snr_db, 10.0 * std::log10(p / 10.0), 1e-3);
}

TEST(DetectOverlap, TwoClosePeaksWhoseExtentsOverlapGiveOneRecordTheStronger) {
    // A strong narrow peak whose run goes on at a lower level, four bins below the threshold
    // (which end the run), then a weak second run whose 10 dB-down extent reaches back over the
    // first record: it is dropped in favour of the stronger one.
    std::vector<float> s =
        spectrum(1024, {
                           {201, 230, -85.0f},
                           {231, 234, -91.0f},
                           {235, 240, -82.0f}
    });
    s[200] = -50.0f;
    const auto found = detect(s, config());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].peak_bin, 200);
    EXPECT_FLOAT_EQ(found[0].peak_db, -50.0f);
}

TEST(DetectOverlap, MaxOneReportsTheLowestFrequencySignal) {
    const std::vector<float> s = spectrum(1024, {
                                                    {100, 104, -80.0f},
                                                    {600, 604, -50.0f}
    });
    const auto one = detect(s, config(), 1);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].lo_bin, 100);
}

TEST(DetectCrowding, ThirteenRunsRaiseTheThresholdTwelveDoNot) {
    for (int runs : {12, 13}) {
        SCOPED_TRACE(runs);
        std::vector<float> s(2048, kFloor);
        // Every run is 13 dB up except one at 20 dB: with a 10 dB threshold all count, and the
        // crowded threshold (16 dB) keeps only the strong one.
        for (int r = 0; r < runs; ++r) {
            for (int k = 0; k < 5; ++k) {
                s[static_cast<size_t>(100 + r * 100 + k)] = r == 0 ? -80.0f : -87.0f;
            }
        }
        const auto found = detect(s, config());
        EXPECT_EQ(found.size(), runs == 13 ? 1u : 12u);
    }
}

TEST(DetectGuard, RunCannotStartInsideTheGuardButExtendsThroughIt) {
    const int n = 1024;
    msid_detect_config_t c = config();
    c.dc_guard_bins = 3;
    // Only inside the guard (510..514): nothing.
    EXPECT_TRUE(detect(spectrum(n,
                                {
                                    {510, 514, -60.0f}
    }),
                       c)
                    .empty());
    // Starting outside (500) and running through the centre: one signal, extent through 520.
    const auto found = detect(spectrum(n,
                                       {
                                           {500, 520, -60.0f}
    }),
                              c);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].lo_bin, 500);
    EXPECT_EQ(found[0].hi_bin, 520);
    // A peak inside the guard is not chosen during refinement. The run has to begin above the
    // guarded spike (a run that walks through it takes it as its peak), so the bins below it sit
    // just under the threshold on a broad pedestal yet within 10 dB of the run's peak.
    std::vector<float> s =
        spectrum(n, {
                        {400, 620, -80.0f},
                        {505, 514, -70.5f},
                        {515, 520, -61.0f}
    });
    s[512] = -40.0f;
    const auto guarded = detect(s, c);
    ASSERT_EQ(guarded.size(), 1u);
    EXPECT_EQ(guarded[0].lo_bin, 505);  // the extent reaches over the spike
    EXPECT_EQ(guarded[0].peak_bin, 515);
    c.dc_guard_bins = 0;
    const auto unguarded = detect(s, c);
    ASSERT_EQ(unguarded.size(), 1u);
    EXPECT_EQ(unguarded[0].peak_bin, 512);
}

TEST(DetectLimits, SearchRangeMaxAndNullArguments) {
    const std::vector<float> s = spectrum(1024, {
                                                    {100, 110, -60.0f},
                                                    {600, 610, -60.0f}
    });
    msid_detect_config_t c = config();
    c.lo_bin = 200;
    auto found = detect(s, c);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].lo_bin, 600);
    c.lo_bin = 0;
    c.hi_bin = 605;  // the search stops before 605; the extent too
    found = detect(s, c);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[1].hi_bin, 604);
    c.hi_bin = 5000;  // limited to n
    EXPECT_EQ(detect(s, c).size(), 2u);
    c.hi_bin = 0;
    EXPECT_EQ(detect(s, c, 1).size(), 1u);
    EXPECT_TRUE(detect(s, c, 0).empty());
    c.lo_bin = 700;
    c.hi_bin = 650;  // empty range: floor still written
    std::vector<float> floor(1024, 1.0f);
    EXPECT_TRUE(detect(s, c, 8, floor.data()).empty());
    EXPECT_FLOAT_EQ(floor[300], kFloor);
    msid_signal_t rec;
    EXPECT_EQ(msid_detect(nullptr, 1024, &c, nullptr, &rec, 1), 0);
    EXPECT_EQ(msid_detect(s.data(), 1024, nullptr, nullptr, &rec, 1), 0);
}

}  // namespace

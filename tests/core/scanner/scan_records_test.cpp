// SPDX-License-Identifier: MIT
#include "core/scanner/scan_records.h"

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Hits and recent are set independently, so a row can pair a full history with a low hit count to
// show which of the two a rule reads. With the defaults, hits and SNR are 0, so nothing counts as
// confirmed unless a row asks for it.
ActiveSignal makeSignal(double bandwidth, std::vector<bool> recent, DemodMode mode = DemodMode::nfm,
                        int hits = 0, float snr = 0) {
    ActiveSignal s;
    s.frequency = 145'500'000;
    s.presetID = QStringLiteral("ham2m");
    s.mode = mode;
    s.bandwidth = bandwidth;
    s.recent = std::move(recent);
    s.hits = hits;
    s.snrDB = snr;
    return s;
}

}  // namespace

TEST(ActiveSignal, DerivedValues) {
    // Six heard sweeps are the shortest history that can read as digital: at 20 kHz wide and full
    // duty, six in a row qualify and five do not.
    const std::vector<bool> six(6, true);
    struct Row {
        const char* name;
        ActiveSignal s;
        double duty;
        bool digital;
    };
    // Both width limits are inclusive, 16000 to 30000 Hz, while the duty limit is strict: eight
    // heard sweeps out of ten give exactly 0.8 and do not qualify. An empty history must give a
    // duty of 0, not a division by zero.
    const Row rows[] = {
        {"new_signal",                 makeSignal(20000, {}),                    0.0,                      false                                          },
        {"data_width_low_edge",        makeSignal(16000, six),                   1.0,                      true                                           },
        {"data_width_high_edge",       makeSignal(30000, six),                   1.0,                      true                                           },
        {"just_below_data_width",      makeSignal(15999, six),                   1.0,                      false                                          },
        {"just_above_data_width",      makeSignal(30001, six),                   1.0,                      false                                          },
        {"five_sweeps_are_not_enough", makeSignal(20000, std::vector<bool>(5,    true)),                   1.0,                                             false},
        {"wide_fm_never_digital",                            makeSignal(20000,                      six, DemodMode::wfm), 1.0,                                 false},
        {"duty_exactly_0_8_is_not",                       makeSignal(20000,                                       {1, 1, 1, 1, 0, 1, 1, 1, 1, 0}),                                     0.8,                       false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_DOUBLE_EQ(row.s.dutyCycle(), row.duty);
        EXPECT_EQ(row.s.isLikelyDigital(), row.digital);
    }
}

TEST(ActiveSignal, Confirmed) {
    struct Row {
        const char* name;
        double bw;
        int hits;
        float snr;
        bool confirmed;
    };
    // Width is a precondition: at 3999 Hz neither nine hits nor 40 dB helps. From 4000 Hz up,
    // either two hits or an SNR of at least 18 dB is enough on its own, which is why 18 dB passes
    // with no hits and 17.9 dB with one hit fails.
    const Row rows[] = {
        {"two_hits",             4000, 2, 0,     true },
        {"one_hit_weak",         4000, 1, 17.9f, false},
        {"strong_without_hits",  4000, 0, 18,    true },
        {"too_narrow_many_hits", 3999, 9, 40,    false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(makeSignal(row.bw, {}, DemodMode::nfm, row.hits, row.snr).confirmed(),
                  row.confirmed);
    }
}

// A broadcast is on all the time: one heard in a single sweep, however strong, is taken for a
// disturbed sweep's copy of a station until it is heard again in the very next sweep.
TEST(ActiveSignal, ABroadcastIsConfirmedByTwoSweepsInARow) {
    struct Row {
        const char* name;
        std::vector<bool> recent;
        bool confirmed;
    };
    // The row with three sweeps apart has three hits at 40 dB, which would confirm a narrow signal
    // twice over; only the missing neighbouring pair holds it back. The pair may lie anywhere in
    // the kept history, not just at its end.
    const Row rows[] = {
        {"one_strong_sweep",      {true},                            false},
        {"three_sweeps_apart",    {true, false, true, false, true},  false},
        {"two_in_a_row",          {true, true},                      true },
        {"two_in_a_row_long_ago", {false, true, true, false, false}, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ActiveSignal s = makeSignal(
            180'000, row.recent, DemodMode::wfm,
            static_cast<int>(std::count(row.recent.begin(), row.recent.end(), true)), 40);
        // The helper always files signals under a two-metre preset, so it is replaced here to make
        // mode and preset both describe a broadcast.
        s.presetID = QStringLiteral("fm");
        EXPECT_EQ(s.confirmed(), row.confirmed);
    }
}

TEST(ActiveSignal, CountsAndCountsForListening) {
    const std::vector<bool> six(6, true);
    struct Row {
        const char* name;
        ActiveSignal s;
        bool interference;
        bool counts;
        bool forListening;
    };
    // Counting needs a confirmed signal that is not interference; counting for listening also
    // needs it not to be digital. The unconfirmed digital row has six heard sweeps but one hit, so
    // confirmation of a narrow signal follows the hit count, not the history.
    const Row rows[] = {
        {"voice",                    makeSignal(12500, {true, true}, DemodMode::nfm, 2), false, true,  true },
        {"not_confirmed",            makeSignal(12500, {true},       DemodMode::nfm, 1), false, false, false},
        {"interference",             makeSignal(12500, {true, true}, DemodMode::nfm, 2), true,  false, false},
        {"digital",                  makeSignal(20000, six,          DemodMode::nfm, 6), false, true,  false},
        {"digital_and_interference", makeSignal(20000, six,          DemodMode::nfm, 6), true,  false, false},
        {"digital_not_confirmed",    makeSignal(20000, six,          DemodMode::nfm, 1), false, false, false},
        {"wide_fm_always_on",        makeSignal(20000, six,          DemodMode::wfm, 6), false, true,  true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ActiveSignal s = row.s;
        s.isInterference = row.interference;
        EXPECT_EQ(s.counts(), row.counts);
        EXPECT_EQ(s.countsForListening(), row.forListening);
    }
}

// Weights add up per mode, and confidence is the leader's share of all weight cast. The mode set
// at construction carries no weight: after 3 for wide and 2 for narrow the share is 3/5, and the
// losing vote leaves the reason alone. Two more for narrow make it 4 of 7, so the lead changes and
// the reason comes from that latest vote.
TEST(ActiveSignal, VotesElectTheLeaderAndKeepItsReason) {
    ActiveSignal s = makeSignal(12500, {});
    s.vote(ModeGuess{DemodMode::wfm, QStringLiteral("wide"), 3});
    s.vote(ModeGuess{DemodMode::nfm, QStringLiteral("steady"), 2});
    EXPECT_EQ(s.mode, DemodMode::wfm);
    EXPECT_DOUBLE_EQ(s.modeConfidence, 0.6);
    EXPECT_EQ(s.modeReason, QStringLiteral("wide"));
    s.vote(ModeGuess{DemodMode::nfm, QStringLiteral("steady again"), 2});
    EXPECT_EQ(s.mode, DemodMode::nfm);
    EXPECT_DOUBLE_EQ(s.modeConfidence, 4.0 / 7.0);
    EXPECT_EQ(s.modeReason, QStringLiteral("steady again"));
}

TEST(ActiveSignal, IdentityEqualityAndHash) {
    ActiveSignal a = makeSignal(12500, {true});
    ActiveSignal b = a;
    // The id ignores the reason text but equality does not, so a changed reason shows up as a
    // change to the same signal.
    b.modeReason = QStringLiteral("other");
    EXPECT_EQ(a.id(), b.id());
    EXPECT_NE(a, b);

    // The two zeros compare equal but differ in their sign bit; a hash over the raw bits would
    // give equal signals different hashes and break lookups in hashed containers.
    ActiveSignal plusZero = a, minusZero = a;
    plusZero.offsetHz = 0.0;
    minusZero.offsetHz = -0.0;
    EXPECT_EQ(plusZero, minusZero);
    EXPECT_EQ(hashValue(plusZero), hashValue(minusZero));
}

TEST(BandPanorama, CellCount) {
    struct Row {
        const char* name;
        ClosedRange range;
        size_t cells;
    };
    // Cells are 5 kHz apart and both ends of the range get one, so the count is the whole steps
    // that fit plus one: 19 MHz / 5 kHz = 3800 gives 3801, and a 3 kHz range still gets one cell.
    const Row rows[] = {
        {"airband",            {118e6, 137e6},       3801},
        {"narrower_than_cell", {446.0e6, 446.003e6}, 1   },
        {"exactly_one_cell",   {446.0e6, 446.005e6}, 2   },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BandPanorama p = BandPanorama::make(QStringLiteral("air"), 0, row.range);
        EXPECT_EQ(p.levels.size(), row.cells);
        EXPECT_EQ(p.id, QStringLiteral("air#0"));
        // A fresh panorama starts with its levels 40 dB under its noise floor and an update time
        // in the distant past, so cells not yet measured cannot pass for signals.
        EXPECT_FLOAT_EQ(p.levels.front(), -140.0f);
        EXPECT_FLOAT_EQ(p.noiseFloor, -100.0f);
        EXPECT_EQ(p.updated, distantPast());
    }
}

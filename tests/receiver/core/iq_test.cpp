// SPDX-License-Identifier: MIT
#include <cmath>
#include <complex>
#include <cstdint>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "msi_core.h"
#include "msi_simd.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// A complex tone of amplitude `amp` at `cycles` per sample, distorted as a receiver with I/Q
// imbalance would: Q carries gain k and a phase error phi (leaking I into Q), and both channels
// have a DC offset. Rounded to 16-bit like the bridge's output.
std::vector<int16_t> imbalancedTone(size_t pairs, double amp, double cycles, double k, double phi,
                                    double dcI, double dcQ, double startPhase = 0.0) {
    std::vector<int16_t> iq(2 * pairs);
    for (size_t n = 0; n < pairs; ++n) {
        const double th = 2 * kPi * cycles * static_cast<double>(n) + startPhase;
        const double i0 = amp * std::cos(th);
        const double q0 = amp * std::sin(th);
        const double i = i0 + dcI;
        const double q = k * (q0 * std::cos(phi) + i0 * std::sin(phi)) + dcQ;
        iq[2 * n] = static_cast<int16_t>(std::lround(i));
        iq[2 * n + 1] = static_cast<int16_t>(std::lround(q));
    }
    return iq;
}

struct Moments {
    double meanI, meanQ, varI, varQ, corr;
};

Moments moments(const std::vector<int16_t>& iq) {
    const double n = static_cast<double>(iq.size() / 2);
    double si = 0, sq = 0, sii = 0, sqq = 0, siq = 0;
    for (size_t k = 0; k < iq.size(); k += 2) {
        const double i = iq[k];
        const double q = iq[k + 1];
        si += i;
        sq += q;
        sii += i * i;
        sqq += q * q;
        siq += i * q;
    }
    Moments m{};
    m.meanI = si / n;
    m.meanQ = sq / n;
    m.varI = sii / n - m.meanI * m.meanI;
    m.varQ = sqq / n - m.meanQ * m.meanQ;
    m.corr = (siq / n - m.meanI * m.meanQ) / std::sqrt(m.varI * m.varQ);
    return m;
}

// Power of the mirror image relative to the wanted tone, in dB, by correlating with e^-jwn at
// +cycles and -cycles.
double imageRejectionDb(const std::vector<int16_t>& iq, double cycles) {
    std::complex<double> wanted = 0;
    std::complex<double> image = 0;
    for (size_t n = 0; n < iq.size() / 2; ++n) {
        const std::complex<double> x(iq[2 * n], iq[2 * n + 1]);
        const double th = 2 * kPi * cycles * static_cast<double>(n);
        wanted += x * std::polar(1.0, -th);
        image += x * std::polar(1.0, th);
    }
    return 20 * std::log10(std::abs(image) / std::abs(wanted));
}

msi_iq_state_t learn(const std::vector<int16_t>& iq) {
    msi_iq_accum_t acc{};
    msi_core_iq_accumulate(&acc, iq.data(), iq.size() / 2);
    msi_iq_state_t st{};
    msi_core_iq_update(&st, &acc, MSI_CORE_IQ_SMOOTHING);
    return st;
}

TEST(IqCorrection, RemovesDcGainAndPhaseImbalanceOfATone) {
    constexpr double kCycles = 1.0 / 64;  // a whole number of cycles in the window
    const std::vector<int16_t> raw =
        imbalancedTone(MSI_CORE_IQ_UPDATE_PAIRS, 8000, kCycles, 1.3, 10 * kPi / 180, 300, -500);
    const Moments before = moments(raw);
    // The fixture really is imbalanced: an image only ~17 dB down, DC, unequal channels.
    ASSERT_GT(imageRejectionDb(raw, kCycles), -25.0);
    ASSERT_GT(std::fabs(before.corr), 0.1);

    const msi_iq_state_t st = learn(raw);
    ASSERT_TRUE(st.valid);
    EXPECT_NEAR(st.dc_i, 300.0, 0.5);
    EXPECT_NEAR(st.dc_q, -500.0, 0.5);
    EXPECT_NEAR(st.phase, -1.3 * std::sin(10 * kPi / 180), 1e-3);
    EXPECT_NEAR(st.gain, 1.0 / (1.3 * std::cos(10 * kPi / 180)), 1e-3);

    // Correct a later stretch of the same signal (another start phase) in place.
    std::vector<int16_t> later =
        imbalancedTone(65536, 8000, kCycles, 1.3, 10 * kPi / 180, 300, -500, 0.7);
    msi_core_iq_apply(&st, later.data(), later.size() / 2);
    const Moments after = moments(later);
    EXPECT_NEAR(after.meanI, 0.0, 0.5);
    EXPECT_NEAR(after.meanQ, 0.0, 0.5);
    EXPECT_NEAR(after.corr, 0.0, 1e-3);
    EXPECT_NEAR(after.varQ / after.varI, 1.0, 2e-3);
    EXPECT_LT(imageRejectionDb(later, kCycles), -50.0);
}

TEST(IqCorrection, UnusableMeasurementsChangeNothing) {
    constexpr double kCycles = 1.0 / 64;
    struct Row {
        const char* name;
        std::vector<int16_t> iq;
    };
    std::vector<int16_t> iOnly = imbalancedTone(4096, 8000, kCycles, 1.0, 0, 0, 0);
    for (size_t k = 1; k < iOnly.size(); k += 2) {
        iOnly[k] = 42;  // Q stuck: variance 0
    }
    const Row rows[] = {
        {"under_1000_pairs", imbalancedTone(999, 8000, kCycles,         1.3,                                 0.1,                                  10,                                             10)                                },
        {"q_channel_dead",   iOnly             },
        {"gain_ratio_above_2",                 imbalancedTone(4096,                                 8000,     kCycles, 0.4, 0, 0,                                    0)                                                                   },
        {"gain_ratio_below_half",                 imbalancedTone(4096,                                 8000,                                     kCycles,                              2.5,                              0,                              0,0)},
        {"phase_factor_beyond_half",                 imbalancedTone(4096,                                 8000,                                     kCycles,                           1.0,                           0.7,0,    0)                                                                            },
        {"i_and_q_identical",                 imbalancedTone(4096,                                 8000,                                     kCycles,                                  1.0,                                  kPi / 2,                                     0,                                     0)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msi_iq_accum_t acc{};
        msi_core_iq_accumulate(&acc, row.iq.data(), row.iq.size() / 2);
        msi_iq_state_t fresh{};
        msi_core_iq_update(&fresh, &acc, 0.8f);
        EXPECT_EQ(fresh.valid, 0);
        msi_iq_state_t learned{1.0f, 2.0f, 1.1f, 0.05f, 1};
        msi_core_iq_update(&learned, &acc, 0.8f);
        EXPECT_EQ(learned.dc_i, 1.0f);
        EXPECT_EQ(learned.gain, 1.1f);
        EXPECT_EQ(learned.phase, 0.05f);
    }
}

TEST(IqCorrection, FirstEstimateInFullLaterOnesSmoothed) {
    constexpr double kCycles = 1.0 / 64;
    const std::vector<int16_t> a = imbalancedTone(8192, 8000, kCycles, 1.0, 0, 100, 0);
    const std::vector<int16_t> b = imbalancedTone(8192, 8000, kCycles, 1.0, 0, 300, 0);
    msi_iq_accum_t acc{};
    msi_core_iq_accumulate(&acc, a.data(), 8192);
    msi_iq_state_t st{};
    msi_core_iq_update(&st, &acc, 0.8f);
    EXPECT_NEAR(st.dc_i, 100.0, 0.01);
    acc = msi_iq_accum_t{};
    msi_core_iq_accumulate(&acc, b.data(), 8192);
    msi_core_iq_update(&st, &acc, 0.8f);
    EXPECT_NEAR(st.dc_i, 0.8 * 100 + 0.2 * 300, 0.01);
}

TEST(IqCorrection, ApplyRoundsHalvesToEvenAndClampsSymmetrically) {
    struct Row {
        const char* name;
        msi_iq_state_t st;
        int16_t in[2];
        int16_t out[2];
    };
    const Row rows[] = {
        {"halves_to_even",       {0.5f, -0.5f, 1.0f, 0.0f, 1}, {3, 2},           {2, 2}          },
        {"halves_to_even_up",    {0.5f, 0.5f, 1.0f, 0.0f, 1},  {4, 4},           {4, 4}          },
        {"gain_overflow_clamps", {0, 0, 2.0f, 0.0f, 1},        {0, 30000},       {0, 32767}      },
        {"negative_clamp_32767", {0, 0, 2.0f, 0.0f, 1},        {-32768, -30000}, {-32767, -32767}},
        {"phase_mixes_i_into_q", {0, 0, 1.0f, 0.25f, 1},       {1000, 0},        {1000, 250}     },
        {"not_valid_untouched",  {100, 100, 2.0f, 0.4f, 0},    {-32768, 5},      {-32768, 5}     },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int16_t iq[2] = {row.in[0], row.in[1]};
        msi_core_iq_apply(&row.st, iq, 1);
        EXPECT_EQ(iq[0], row.out[0]);
        EXPECT_EQ(iq[1], row.out[1]);
    }
}

TEST(Levels, SumsPeakAndDbfs) {
    msi_level_sums_t sums{};
    const int16_t iq[] = {-32768, 0, 100, -200};
    msi_core_levels_add(&sums, iq, 2);
    EXPECT_EQ(sums.peak, 32768);  // |-32768| counts in full
    EXPECT_EQ(sums.count, 4u);
    EXPECT_EQ(sums.sum_i, -32668.0);
    EXPECT_EQ(sums.sum_q, -200.0);
    EXPECT_EQ(sums.sum_power, 32768.0 * 32768.0 + 100 * 100 + 200 * 200);
    // Two full-scale pairs: I^2 + Q^2 = 2^31 each, beyond a signed 32-bit sum.
    const int16_t loud[] = {-32768, -32768, -32768, -32768};
    msi_level_sums_t l{};
    msi_core_levels_add(&l, loud, 2);
    EXPECT_EQ(l.sum_power, 4.0 * 32768.0 * 32768.0);

    float rms = 0;
    float peak = 0;
    const msi_level_sums_t empty{};
    EXPECT_EQ(msi_core_levels_measure(&empty, &rms, &peak), 0);

    // A complex tone at amplitude 16384 (half scale) reads -9 dBFS RMS per value and -6 peak.
    const std::vector<int16_t> tone = imbalancedTone(4096, 16384, 1.0 / 64, 1.0, 0, 0, 0);
    msi_level_sums_t t{};
    msi_core_levels_add(&t, tone.data(), 4096);
    ASSERT_EQ(msi_core_levels_measure(&t, &rms, &peak), 1);
    EXPECT_NEAR(rms, 10 * std::log10(0.125), 0.01);
    EXPECT_NEAR(peak, 20 * std::log10(0.5), 0.01);

    // DC alone is no signal: the RMS removes it.
    const int16_t dc[] = {1000, -1000, 1000, -1000};
    msi_level_sums_t d{};
    msi_core_levels_add(&d, dc, 2);
    ASSERT_EQ(msi_core_levels_measure(&d, &rms, nullptr), 1);
    EXPECT_LT(rms, -150.0f);
}

// The AVX2 sums and the plain loop agree to the last bit: full-scale values, lengths around the
// eight-pair step and past the point where the vector sums widen.
TEST(Levels, VectorAndPlainSumsAgree) {
    if (!msi_core_cpu_supports_avx2()) {
        GTEST_SKIP() << "this CPU has no AVX2: one path only";
    }
    std::mt19937 rng(5);
    std::vector<int16_t> iq(2 * 70'000);
    for (int16_t& v : iq) {
        v = static_cast<int16_t>(rng());
    }
    std::fill(iq.begin(), iq.begin() + 64, int16_t{-32768});
    std::fill(iq.begin() + 64, iq.begin() + 96, int16_t{32767});
    for (size_t pairs : {0u, 1u, 7u, 8u, 9u, 33u, 32'768u, 32'775u, 70'000u}) {
        SCOPED_TRACE(pairs);
        msi_iq_accum_t acc[2]{};
        msi_level_sums_t lv[2]{};
        for (int baseline = 0; baseline < 2; ++baseline) {
            msi_core_force_baseline(baseline);
            msi_core_iq_accumulate(&acc[baseline], iq.data(), pairs);
            msi_core_levels_add(&lv[baseline], iq.data(), pairs);
        }
        msi_core_force_baseline(0);
        EXPECT_EQ(acc[0].n, acc[1].n);
        EXPECT_EQ(acc[0].sum_i, acc[1].sum_i);
        EXPECT_EQ(acc[0].sum_q, acc[1].sum_q);
        EXPECT_EQ(acc[0].sum_ii, acc[1].sum_ii);
        EXPECT_EQ(acc[0].sum_qq, acc[1].sum_qq);
        EXPECT_EQ(acc[0].sum_iq, acc[1].sum_iq);
        EXPECT_EQ(lv[0].sum_power, lv[1].sum_power);
        EXPECT_EQ(lv[0].sum_i, lv[1].sum_i);
        EXPECT_EQ(lv[0].sum_q, lv[1].sum_q);
        EXPECT_EQ(lv[0].peak, lv[1].peak);
        EXPECT_EQ(lv[0].count, lv[1].count);
    }
}

TEST(ClockEstimate, FollowsEarliestArrivalAndWraps) {
    msi_clock_est_t est{};
    const double rate = 2048000.0;
    // First block: counter 0, 252 pairs, completed at 1 s. Its end is placed at 1 s.
    est.completion_ns = 1'000'000'000;
    EXPECT_EQ(msi_core_clock_block_time(&est, 0, 252, rate), 1'000'000'000u);
    // A block that arrives 5 ms late is placed by the sample clock, not by its arrival: the
    // offset may only creep up by 50 us per second of elapsed time.
    const double elapsedNs = 123'046 + 5'000'000;
    est.completion_ns = 1'000'000'000 + static_cast<uint64_t>(elapsedNs);
    const uint64_t t = msi_core_clock_block_time(&est, 252, 252, rate);
    EXPECT_NEAR(static_cast<double>(t), 1e9 + 252 / rate * 1e9 + elapsedNs * 5e-5, 2.0);
    // An early arrival pulls the offset down at once.
    est.completion_ns = 1'000'000'000 + 200'000;
    const uint64_t early = msi_core_clock_block_time(&est, 504, 252, rate);
    EXPECT_NEAR(static_cast<double>(early), 1e9 + 200'000, 2.0);
    // Counter wrap: a drop by more than 2^31 adds 2^32 to the high part.
    msi_clock_est_t w{};
    w.completion_ns = 10'000'000'000;
    msi_core_clock_block_time(&w, 0xFFFFFF00u, 252, rate);
    msi_core_clock_block_time(&w, 0x00000010u, 252, rate);
    EXPECT_EQ(w.counter_high, uint64_t{1} << 32);
    // A small step back is not a wrap.
    msi_core_clock_block_time(&w, 0x00000008u, 252, rate);
    EXPECT_EQ(w.counter_high, uint64_t{1} << 32);
    // A step back of the counter (a resync) re-anchors where the previous block ended: without
    // that the block would be timed 10 s early, and a retune hold would last 10 s longer than it
    // should; anchored on its arrival, 1 ms late, it would be timed 0.88 ms late. (The offset
    // creeps up by 50 ns in each millisecond between arrivals.)
    msi_clock_est_t r{};
    r.completion_ns = 20'000'000'000;
    msi_core_clock_block_time(&r, 100'000'000, 252, rate);
    r.completion_ns += 1'000'000;
    const uint64_t back = msi_core_clock_block_time(&r, 100'000'000 - 20'480'000, 252, rate);
    EXPECT_NEAR(static_cast<double>(back), 20'000'000'000.0 + 252 / rate * 1e9 + 50, 2.0);
    EXPECT_EQ(r.counter_high, 0u);
    // The next block follows it.
    r.completion_ns += 1'000'000;
    const uint64_t next = msi_core_clock_block_time(&r, 100'000'000 - 20'480'000 + 252, 252, rate);
    EXPECT_NEAR(static_cast<double>(next), 20'000'000'000.0 + 2 * 252 / rate * 1e9 + 100, 2.0);
    // A rate of 0 yields no usable time rather than undefined arithmetic.
    msi_clock_est_t z{};
    EXPECT_EQ(msi_core_clock_block_time(&z, 0, 252, 0.0), 0u);
}

// The counter skips 20,480 pairs (10 ms at 2,048,000 samples per second) ahead of where the block
// before ended. Samples lost: time went on with the counter and the block arrives after the 10 ms.
// The counter stepped without them: the block arrives earlier than lost samples allow and follows
// the one before, however late this arrival and the next are (a loaded machine's USB thread
// running a few milliseconds behind for good); dated by such an arrival, every later block was
// dated that much late.
TEST(ClockEstimate, CounterSkippingAheadWithoutTimePassing) {
    const double rate = 2048000.0;
    const double blockNs = 252 / rate * 1e9;
    const double skipNs = 20'480 / rate * 1e9;
    struct Case {
        const char* what;
        double arrivalNs;   // after the block before was placed, at 20 s
        double expectedNs;  // where the skipped-to block's end is placed, after 20 s
    };
    const Case cases[] = {
        {"samples lost, arrived on time",      blockNs + skipNs,       blockNs + skipNs},
        {"samples lost, arrived 1 ms late",    blockNs + skipNs + 1e6, blockNs + skipNs},
        {"counter stepped, arrived at once",   blockNs,                blockNs         },
        {"counter stepped, arrived 3 ms late", blockNs + 3e6,          blockNs         },
        {"counter stepped, arrived 8 ms late", blockNs + 8e6,          blockNs         },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        msi_clock_est_t e{};
        e.completion_ns = 20'000'000'000;
        ASSERT_EQ(msi_core_clock_block_time(&e, 100'000'000, 252, rate), 20'000'000'000u);
        e.completion_ns = 20'000'000'000 + static_cast<uint64_t>(c.arrivalNs);
        const uint32_t skipped = 100'000'000 + 252 + 20'480;
        const uint64_t t = msi_core_clock_block_time(&e, skipped, 252, rate);
        // The offset may creep up by 50 us per second of elapsed time.
        EXPECT_NEAR(static_cast<double>(t), 20e9 + c.expectedNs, 2.0 + c.arrivalNs * 5e-5);
        // The next block arrives as late again and follows it.
        e.completion_ns += static_cast<uint64_t>(blockNs);
        const uint64_t next = msi_core_clock_block_time(&e, skipped + 252, 252, rate);
        EXPECT_NEAR(static_cast<double>(next), 20e9 + c.expectedNs + blockNs,
                    2.0 + (c.arrivalNs + blockNs) * 5e-5);
    }
}

}  // namespace

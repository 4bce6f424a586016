// SPDX-License-Identifier: MIT
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "msi_core.h"

namespace {

constexpr double kRef = 24e6;

// Expected words were worked out by hand from the bridge's PLL: x = rate x d x 12 / (2 ref),
// N = floor(x), f = 21-bit fraction; bit 20 of f sits in bit 7 of register 3.
TEST(AdcRegs, EngineRatesAndBoundaries) {
    struct Row {
        const char* name;
        uint32_t rate;
        uint32_t format;
        uint32_t reg3;
        uint32_t reg4;
        uint32_t reg7;
        double actual;
    };
    // Worked example for 2,048,000 with d = 10: x = 5.12, so N = 5 goes into bits 8-11 of register
    // 3, and 0.12 x 2^21 rounds to 251,658 = 0x3D70A in register 4. For 2,400,000 with d = 8, x =
    // 4.8 and f rounds up to 0x19999A; its bit 20 moves to register 3, which leaves 0x9999A. Bits
    // 14-15 of register 3 hold the format minus 1.
    const Row rows[] = {
        {"open_default_2048k", 2048000,  1, 0x11513, 0x3D70A, 0x94,  2047999.9542236328},
        {"view_2400k",         2400000,  1, 0x1148F, 0x9999A, 0x94,  2400000.0953674316},
        {"view_5760k",         5760000,  1, 0x11587, 0x851EC, 0x94,  5760000.228881836 },
        {"view_7680k",         7680000,  2, 0x15787, 0x5C28F, 0x85,  7679999.828338623 },
        {"view_12000k",        12000000, 4, 0x1DC07, 0x0,     0xC94, 12000000.0        },
        {"scan_7200k",         7200000,  2, 0x15707, 0x66666, 0x85,  7199999.809265137 },
        {"scan_6000k",         6000000,  1, 0x11607, 0x0,     0x94,  6000000.0         },
        {"lowest_1300k",       1300000,  1, 0x1149B, 0x1999A, 0x94,  1300000.0544956753},
        {"highest_12096k",     12096000, 4, 0x1DC07, 0x3126F, 0xC94, 12096000.19454956 },
        {"format3_9000k",      9000000,  3, 0x19907, 0x0,     0xA5,  9000000.0         },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Requested format 0 means automatic, so each row also checks that its rate selects the
        // format its words were worked out for.
        EXPECT_EQ(msi_core_resolve_format(0, row.rate), row.format);
        msi_adc_regs_t regs{};
        ASSERT_EQ(msi_core_adc_regs(row.rate, row.format, &regs, kRef), MSI_OK);
        EXPECT_EQ(regs.reg3, row.reg3);
        EXPECT_EQ(regs.reg4, row.reg4);
        EXPECT_EQ(regs.reg7, row.reg7);
        // One step of f moves the rate by about 1.9 / d Hz, at least 0.13 Hz here, so this
        // tolerance catches a fraction that is off by a single step.
        EXPECT_NEAR(regs.actual_rate, row.actual, 1e-6);
    }
}

TEST(AdcRegs, DividerSteps) {
    // Divider d sits in bits 2-4 of register 3 as d / 2 - 1.
    struct Row {
        uint32_t rate;
        uint32_t divider;
    };
    // The rows sit on both sides of the switching points. They fit the smallest even d for which
    // rate x d x 12 reaches about 202 MHz: 1,402,777 x 12 x 12 = 201,999,888 falls short and needs
    // 14, while 1,402,778 gives 202,000,032 and takes 12. The faster rates in the test above show
    // that d stays at 4 even where 2 would reach it.
    const Row rows[] = {
        {1300000, 14},
        {1402777, 14},
        {1402778, 12},
        {1683334, 10},
        {2104166, 10},
        {2104167, 8 },
        {2805556, 6 },
        {4208333, 6 },
        {4208334, 4 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        msi_adc_regs_t regs{};
        ASSERT_EQ(msi_core_adc_regs(row.rate, 1, &regs, kRef), MSI_OK);
        // The shift binds tighter than the mask, so this takes bits 2-4: 6 for d = 14, 1 for d =
        // 4.
        EXPECT_EQ((regs.reg3 >> 2 & 7u), row.divider / 2 - 1);
        EXPECT_NEAR(regs.actual_rate, row.rate, 1.0);
    }
}

TEST(AdcRegs, Rejections) {
    msi_adc_regs_t regs{};
    // A marker that no call below may overwrite. One structure goes through all the failing calls,
    // so the single check at the end covers them all.
    regs.reg3 = 0xDEAD;
    EXPECT_EQ(msi_core_adc_regs(1299999, 1, &regs, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_adc_regs(12096001, 4, &regs, kRef), MSI_ERR_RANGE);
    // Format 0 is valid only as a request to msi_core_resolve_format; here the format must already
    // be resolved to 1-4.
    EXPECT_EQ(msi_core_adc_regs(2048000, 0, &regs, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_adc_regs(2048000, 5, &regs, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_adc_regs(2048000, 1, nullptr, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_adc_regs(2048000, 1, &regs, 0.0), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_adc_regs(2048000, 1, &regs, -24e6), MSI_ERR_RANGE);
    // Comparisons with NaN are false, so a plain "zero or less" test would let it through;
    // infinity passes such a test too. Both need a check of their own.
    EXPECT_EQ(msi_core_adc_regs(2048000, 1, &regs, NAN), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_adc_regs(2048000, 1, &regs, INFINITY), MSI_ERR_RANGE);
    // A reference so low that N passes 15.
    EXPECT_EQ(msi_core_adc_regs(12000000, 4, &regs, 10e6), MSI_ERR_RANGE);
    EXPECT_EQ(regs.reg3, 0xDEADu);  // untouched on failure
}

TEST(AdcRegs, ClockCorrectionMovesTheFraction) {
    msi_adc_regs_t regs{};
    // A clock 50 ppm fast lowers x from 4.8 to 4.79976, so f falls by 504 steps from 0x19999A to
    // 0x1997A2. N, d and bit 20 stay as they were, so the change shows in register 4.
    ASSERT_EQ(msi_core_adc_regs(2400000, 1, &regs, kRef * (1 + 50e-6)), MSI_OK);
    EXPECT_EQ(regs.reg4, 0x997A2u);
    // The rate reached is measured against the corrected clock.
    EXPECT_NEAR(regs.actual_rate, 2399999.9264, 1e-3);
}

TEST(Formats, TableAndAutomaticChoice) {
    // Indexed by format, with the invalid 0 and 5 at the ends, which must give 0 rather than read
    // outside a table. Each maximum rate is 24,000 times the pairs per block: 252 x 24,000 =
    // 6,048,000.
    const uint32_t pairs[] = {0, 252, 336, 384, 504, 0};
    const uint32_t maxRate[] = {0, 6048000, 8064000, 9216000, 12096000, 0};
    for (uint32_t f = 0; f <= 5; ++f) {
        SCOPED_TRACE(f);
        EXPECT_EQ(msi_core_pairs_per_block(f), pairs[f]);
        EXPECT_EQ(msi_core_format_max_rate(f), maxRate[f]);
    }
    struct Row {
        uint32_t requested;
        uint32_t rate;
        uint32_t resolved;
    };
    // Automatic choice takes the lowest format whose maximum rate is not exceeded, the limit
    // itself included. An explicit request comes back unchanged even when the rate is too high for
    // it: format 1 stays 1 at 9,000,000.
    const Row rows[] = {
        {0, 6048000, 1},
        {0, 6048001, 2},
        {0, 8064000, 2},
        {0, 8064001, 3},
        {0, 9216000, 3},
        {0, 9216001, 4},
        {3, 2048000, 3},
        {1, 9000000, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        EXPECT_EQ(msi_core_resolve_format(row.requested, row.rate), row.resolved);
    }
}

TEST(Bands, LookupAtEveryEdge) {
    struct Row {
        uint64_t hz;
        int row;  // -1: no band
    };
    // A band starts at its lower edge and ends just before the next one, so 12,000,000 already
    // belongs to row 1. The last band differs: 2,000,000,000 itself is still inside. UINT64_MAX
    // would expose a lookup that narrows the frequency to fewer bits.
    const Row rows[] = {
        {99999,      -1},
        {100000,     0 },
        {11999999,   0 },
        {12000000,   1 },
        {29999999,   1 },
        {30000000,   2 },
        {50000000,   3 },
        {107999999,  3 },
        {108000000,  4 },
        {249999999,  4 },
        {250000000,  -1},
        {419999999,  -1},
        {420000000,  5 },
        {959999999,  5 },
        {960000000,  6 },
        {2000000000, 6 },
        {2000000001, -1},
        {UINT64_MAX, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hz);
        const msi_band_t* b = msi_core_band_for(row.hz);
        if (row.row < 0) {
            EXPECT_EQ(b, nullptr);
        } else {
            ASSERT_NE(b, nullptr);
            // The subtraction gives the row index, and it is defined only because the lookup
            // returns a pointer into the table itself, not to a copy. The ASSERT before it keeps
            // null out.
            EXPECT_EQ(b - msi_core_bands(), row.row);
        }
    }
}

TEST(Bandwidth, AutomaticAndRequested) {
    struct Row {
        const char* name;
        uint32_t request;
        uint32_t rate;
        uint32_t width;
        uint8_t code;
    };
    // Automatic choice (request 0) takes the widest filter not wider than the rate, or 200 kHz
    // when none fits: 7,680,000 gives 7 MHz. An explicit request is rounded up to the next filter,
    // and the rate plays no part: 7,000,001 gives 8 MHz even at 2.4 MS/s.
    const Row rows[] = {
        {"auto_below_300k_takes_200k", 0,       250000,   200000,  0},
        {"auto_at_300k",               0,       300000,   300000,  1},
        {"auto_2400k",                 0,       2400000,  1536000, 3},
        {"auto_2048k",                 0,       2048000,  1536000, 3},
        {"auto_5760k",                 0,       5760000,  5000000, 4},
        {"auto_7680k",                 0,       7680000,  7000000, 6},
        {"auto_8000k",                 0,       8000000,  8000000, 7},
        {"auto_12000k",                0,       12000000, 8000000, 7},
        {"one_hertz",                  1,       2400000,  200000,  0},
        {"just_above_200k",            200001,  2400000,  300000,  1},
        {"exact_600k",                 600000,  2400000,  600000,  2},
        {"just_above_7m",              7000001, 2400000,  8000000, 7},
        {"exact_8m",                   8000000, 2400000,  8000000, 7},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Not a valid code, so a row that expects 0 fails if the call leaves the output unwritten.
        uint8_t code = 99;
        uint32_t width = 0;
        ASSERT_EQ(msi_core_pick_bandwidth(row.request, row.rate, &code, &width), MSI_OK);
        EXPECT_EQ(width, row.width);
        EXPECT_EQ(code, row.code);
    }
    // Null outputs are allowed, and the result code still tells whether the request fits, so a
    // caller can validate without reading anything back.
    EXPECT_EQ(msi_core_pick_bandwidth(8000001, 2400000, nullptr, nullptr), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_pick_bandwidth(600000, 2400000, nullptr, nullptr), MSI_OK);
}

TEST(Bandwidth, ListIsAscendingAndCapped) {
    uint32_t out[10] = {};
    // Returns the number of filters that exist, not the number written, so a caller can ask for
    // the size first with a null array.
    EXPECT_EQ(msi_core_list_bandwidths(out, 3), 8);
    EXPECT_EQ(out[2], 600000u);
    EXPECT_EQ(out[3], 0u);  // beyond the capacity, untouched
    EXPECT_EQ(msi_core_list_bandwidths(out, 10), 8);
    EXPECT_EQ(out[0], 200000u);
    EXPECT_EQ(out[7], 8000000u);
    EXPECT_EQ(out[8], 0u);
    EXPECT_EQ(msi_core_list_bandwidths(nullptr, 10), 8);
}

TEST(TunerRegs, Synthesiser) {
    struct Row {
        const char* name;
        uint64_t hz;
        uint32_t rate;
        uint32_t reg0;
        uint32_t reg2;
        uint32_t reg3;
        uint32_t filter;
        double actual;
    };
    // Worked example for 100 MHz: times 32 it is 3,200 MHz, and divided by 4 x 24 MHz that is 33
    // 1/3. N = 33 = 0x21 fills the bits of register 2 from 16 up, and 1000 of 3000 = 0x3E8 fills
    // bits 4-15. At 249,999,999 Hz the coarse part is 1999 and the fine part 4094 of 4096, 0xFFE
    // in register 3. The low four bits of each word repeat the register's number.
    const Row rows[] = {
        {"fm_100m_row3",    100000000,  2048000,  0x4F420, 0x213E82, 0x3,    1536000, 100000000.0 },
        {"adsb_1090m_row6", 1090000000, 2400000,  0x4F500, 0x1684D2, 0x3,    1536000, 1090000000.0},
        {"hf_7100k_upconv", 7100000,    2400000,  0x4FE10, 0x152262, 0x3,    1536000, 7100000.0   },
        {"lowest_100k",     100000,     2400000,  0x4FE10, 0x140322, 0x3,    1536000, 100000.0    },
        {"gap_edge_below",  249999999,  2400000,  0x4F440, 0x297CF2, 0xFFE3, 1536000,
         249999999.0234375                                                                        },
        {"gap_edge_above",  420000000,  12000000, 0x5F480, 0x115DC2, 0x3,    8000000, 420000000.0 },
        {"top_2g",          2000000000, 5760000,  0x53500, 0x297D02, 0x3,    5000000, 2000000000.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msi_tuner_regs_t t{};
        ASSERT_EQ(msi_core_tuner_regs(row.hz, 0, row.rate, &t, kRef), MSI_OK);
        // Compares pointers: the result must refer to the table row that the lookup returns.
        EXPECT_EQ(t.band, msi_core_band_for(row.hz));
        EXPECT_EQ(t.reg0, row.reg0);
        EXPECT_EQ(t.reg2, row.reg2);
        EXPECT_EQ(t.reg3, row.reg3);
        EXPECT_EQ(t.reg5, 0x28BB85u);
        EXPECT_EQ(t.filter_hz, row.filter);
        EXPECT_NEAR(t.actual_hz, row.actual, 1e-6);
    }
}

TEST(TunerRegs, FractionCarryAndRejections) {
    // 100 MHz has N 33 and coarse fraction 1000 exactly (t = 4,096,000); 7.1 MHz goes through
    // the 120 MHz up-conversion: N 21, coarse 550.
    msi_tuner_regs_t t{};
    ASSERT_EQ(msi_core_tuner_regs(7100000, 0, 2400000, &t, kRef), MSI_OK);
    EXPECT_EQ(t.reg2 >> 16, 21u);
    EXPECT_EQ(t.reg2 >> 4 & 0xFFFu, 550u);
    // A filter request is honoured independently of the rate.
    ASSERT_EQ(msi_core_tuner_regs(100000000, 200001, 12000000, &t, kRef), MSI_OK);
    EXPECT_EQ(t.filter_hz, 300000u);
    EXPECT_EQ(t.filter_code, 1);
    // The filter code sits in bits 14-16 of register 0, so a change of filter changes this word
    // too.
    EXPECT_EQ(t.reg0 >> 14 & 7u, 1u);

    // Replaces the good result of the call above with a marker, so a write by any of the failing
    // calls below shows.
    t.reg2 = 0xBEEF;
    EXPECT_EQ(msi_core_tuner_regs(250000000, 0, 2400000, &t, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_tuner_regs(419999999, 0, 2400000, &t, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_tuner_regs(2000000001, 0, 2400000, &t, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_tuner_regs(99999, 0, 2400000, &t, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_tuner_regs(100000000, 8000001, 2400000, &t, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_tuner_regs(100000000, 0, 2400000, nullptr, kRef), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_tuner_regs(100000000, 0, 2400000, &t, 0.0), MSI_ERR_RANGE);
    EXPECT_EQ(msi_core_tuner_regs(100000000, 0, 2400000, &t, NAN), MSI_ERR_RANGE);
    // A reference far too low drives N past 63.
    EXPECT_EQ(msi_core_tuner_regs(2000000000, 0, 2400000, &t, 1e6), MSI_ERR_RANGE);
    EXPECT_EQ(t.reg2, 0xBEEFu);
}

TEST(TunerRegs, ClockCorrectionIsCompensated) {
    // With a corrected reference the words change but the frequency reached stays on target.
    msi_tuner_regs_t plain{};
    msi_tuner_regs_t corrected{};
    ASSERT_EQ(msi_core_tuner_regs(433920000, 0, 2400000, &plain, kRef), MSI_OK);
    ASSERT_EQ(msi_core_tuner_regs(433920000, 0, 2400000, &corrected, kRef * (1 - 37e-6)), MSI_OK);
    // A small shift may land in the fine part alone, which is in register 3, or reach the coarse
    // part in register 2, so either word may differ.
    EXPECT_TRUE(plain.reg2 != corrected.reg2 || plain.reg3 != corrected.reg3);
    // Ignoring the 37 ppm would miss by about 16 kHz. One fine step is about 1.95 Hz in this band,
    // so rounding to the nearest step stays within the 2 Hz allowed.
    EXPECT_NEAR(corrected.actual_hz, 433920000.0, 2.0);
}

TEST(Gain, SplitTotalAndWord) {
    const msi_band_t* fm = msi_core_band_for(100000000);   // LNA 24 dB
    const msi_band_t* uhf = msi_core_band_for(433000000);  // LNA 7 dB
    const msi_band_t* l = msi_core_band_for(1090000000);   // LNA 5 dB
    const msi_band_t* hf = msi_core_band_for(7000000);     // band code 1
    struct Row {
        const char* name;
        int total;
        const msi_band_t* band;
        int lna;
        int mixer;
        int ifr;
        int reached;
        uint32_t word;
    };
    // Gain is 102 dB minus the reductions: IF up to 59, mixer 19, and the band's own LNA value. IF
    // is used first; a total of 42 needs 60 dB, so the mixer comes on and IF drops to 41. With all
    // three on, the 7 dB LNA band cannot go below 102 - 7 - 19 - 59 = 17. In the word, IF sits in
    // bits 4-9, the mixer in bit 12 and the LNA in bit 13, or in bits 10-11 for band code 1.
    const Row rows[] = {
        {"max_no_reduction",     102, fm,      0, 0, 0,  102, 0x10001},
        {"fifty_if_only",        50,  fm,      0, 0, 52, 50,  0x10341},
        {"forty_three_if_59",    43,  fm,      0, 0, 59, 43,  0x103B1},
        {"forty_two_adds_mixer", 42,  fm,      0, 1, 41, 42,  0x11291},
        {"zero_row3_all_on",     0,   fm,      1, 1, 59, 0,   0x133B1},
        {"zero_hf_lna_bits_c00", 0,   hf,      1, 1, 59, 0,   0x11FB1},
        {"zero_row5_floor_17",   0,   uhf,     1, 1, 59, 17,  0x133B1},
        {"zero_row6_floor_19",   0,   l,       1, 1, 59, 19,  0x133B1},
        {"null_row_is_24db",     0,   nullptr, 1, 1, 59, 0,   0x133B1},
        {"above_max_clamped",    150, fm,      0, 0, 0,  102, 0x10001},
        {"negative_clamped",     -5,  fm,      1, 1, 59, 0,   0x133B1},
        {"aircraft_80",          80,  l,       0, 0, 22, 80,  0x10161},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // -1 is no valid reduction, so an output left unwritten fails even where 0 is expected.
        int lna = -1;
        int mixer = -1;
        int ifr = -1;
        msi_core_gain_split(row.total, row.band, &lna, &mixer, &ifr);
        EXPECT_EQ(lna, row.lna);
        EXPECT_EQ(mixer, row.mixer);
        EXPECT_EQ(ifr, row.ifr);
        // Feeds the split back in, so the total is what the three reductions really give, which
        // may lie above the request.
        EXPECT_EQ(msi_core_gain_total(row.band, lna, mixer, ifr), row.reached);
        EXPECT_EQ(msi_core_gain_reg(row.band, lna, mixer, ifr), row.word);
    }
    // Reductions set directly: LNA on and 20 dB IF in a 24 dB band reads 58 dB.
    EXPECT_EQ(msi_core_gain_total(fm, 1, 0, 20), 58);
    // The word clamps the IF reduction to its 6 bits' legal range.
    EXPECT_EQ(msi_core_gain_reg(fm, 0, 0, 80), 0x103B1u);
    // A negative reduction becomes 0, not a bit pattern that would spill into the neighbouring
    // fields.
    EXPECT_EQ(msi_core_gain_reg(fm, 0, 0, -4), 0x10001u);
}

TEST(Agc, Steps) {
    struct Row {
        const char* name;
        int gain;
        float rms;
        float peak;
        float target;
        int result;
    };
    // The rows fit a step of half the distance to the target, rounded and capped at 6 dB, with no
    // step within 4 dB. A peak close to full scale forces 6 dB down even when the rms is far too
    // low. Upward steps also stop where the peak would pass -6 dBFS: from -10 only 4 of the 6 dB
    // are allowed, from -5.5 none. The result is then held to 0-102.
    const Row rows[] = {
        {"peak_near_clip_minus_6",   50,  -60.0f,    -2.0f,     -30.0f, 44 },
        {"rms_10_above_minus_5",     50,  -20.0f,    -10.0f,    -30.0f, 45 },
        {"rms_5_above_minus_3",      50,  -25.0f,    -10.0f,    -30.0f, 47 },
        {"rms_30_above_capped_6",    50,  0.0f,      -3.0f,     -30.0f, 44 },
        {"within_window_unchanged",  50,  -27.0f,    -10.0f,    -30.0f, 50 },
        {"edge_of_window_unchanged", 50,  -26.0f,    -10.0f,    -30.0f, 50 },
        {"rms_20_below_headroom_4",  50,  -50.0f,    -10.0f,    -30.0f, 54 },
        {"rms_20_below_full_6",      50,  -50.0f,    -30.0f,    -30.0f, 56 },
        {"rms_5_below_plus_3",       50,  -35.0f,    -30.0f,    -30.0f, 53 },
        {"no_headroom_no_change",    50,  -50.0f,    -5.5f,     -30.0f, 50 },
        {"clamped_at_zero",          3,   -60.0f,    -1.0f,     -30.0f, 0  },
        {"clamped_at_max",           100, -90.0f,    -60.0f,    -30.0f, 102},
        {"nan_rms_unchanged",        50,  NAN,       -10.0f,    -30.0f, 50 },
        {"nan_peak_still_steps_rms", 50,  -20.0f,    NAN,       -30.0f, 45 },
        {"silence_rms_minus_inf",    50,  -INFINITY, -INFINITY, -30.0f, 56 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(msi_core_agc_step(row.gain, row.rms, row.peak, row.target), row.result);
    }
}

TEST(Spurs, HarmonicsAndBridgeSpurs) {
    // Shared by all the calls, so the values checked after each one are those it wrote over the
    // earlier ones.
    double out[8] = {};
    // 100 MHz at 2.048 MS/s: 96 and 120 MHz lie outside; only the two bridge spurs.
    ASSERT_EQ(msi_core_reference_spurs(out, 8, 100e6, 2.048e6, kRef), 2);
    EXPECT_DOUBLE_EQ(out[0], 100e6 - 576000.0);
    EXPECT_DOUBLE_EQ(out[1], 100e6 + 576000.0);
    // 96 MHz at 2.4 MS/s: the harmonic at the centre, and 2.4/2.048 is not whole: no others.
    ASSERT_EQ(msi_core_reference_spurs(out, 8, 96e6, 2.4e6, kRef), 1);
    // With kRef at 24 MHz this is harmonic k = 4.
    EXPECT_DOUBLE_EQ(out[0], 96e6);
    // Both ends of the span are included.
    ASSERT_EQ(msi_core_reference_spurs(out, 8, 97.2e6, 2.4e6, kRef), 1);
    EXPECT_DOUBLE_EQ(out[0], 96e6);
    // Harmonics first, then the bridge pair; the count goes on past the capacity.
    ASSERT_EQ(msi_core_reference_spurs(out, 1, 96.5e6, 4.096e6, kRef), 3);
    EXPECT_DOUBLE_EQ(out[0], 96e6);
    EXPECT_EQ(msi_core_reference_spurs(nullptr, 0, 96.5e6, 4.096e6, kRef), 3);
    // Below the first harmonic nothing counts (k starts at 1).
    EXPECT_EQ(msi_core_reference_spurs(out, 8, 1e6, 12e6, kRef), 0);
    EXPECT_EQ(msi_core_reference_spurs(out, 8, 100e6, 0.0, kRef), 0);
    EXPECT_EQ(msi_core_reference_spurs(out, 8, 100e6, 2.048e6, 0.0), 0);
    EXPECT_EQ(msi_core_reference_spurs(out, 8, NAN, 2.048e6, kRef), 0);
    // A huge span over a tiny spacing is counted, not looped over.
    EXPECT_GT(msi_core_reference_spurs(out, 8, 1e15, 1e15, 1.0), 1000000);
}

TEST(Settle, SameBandOrNot) {
    EXPECT_EQ(msi_core_settle_us(100000000, 104000000), 2500u);
    EXPECT_EQ(msi_core_settle_us(100000000, 150000000), 3000u);
    EXPECT_EQ(msi_core_settle_us(100000000, 300000000), 3000u);  // new one in the gap
    // Both lookups return null here. Comparing the two pointers alone would call that the same
    // band and give the short time.
    EXPECT_EQ(msi_core_settle_us(300000000, 310000000), 3000u);  // neither has a row
    EXPECT_EQ(msi_core_settle_us(1090000000, 1090000000), 2500u);
}

TEST(ResultCodes, TextsAndVersion) {
    const char* texts[] = {"success",
                           "USB operation failed",
                           "device not found",
                           "argument out of range",
                           "not allowed while streaming",
                           "out of memory",
                           "could not start USB thread",
                           "device disconnected",
                           "access denied or device in use",
                           "not supported by this hardware"};
    // The negated code indexes the array, so the order of the texts is part of what is checked,
    // and -9 is its last entry.
    for (int code = 0; code >= -9; --code) {
        SCOPED_TRACE(code);
        // Wrapped in std::string to compare the characters; EXPECT_EQ on two plain pointers would
        // compare addresses.
        EXPECT_EQ(std::string(msi_strerror(code)), texts[-code]);
    }
    // The nearest codes outside the range on both sides, where indexing without a bounds check
    // would read past the table.
    EXPECT_EQ(std::string(msi_strerror(-10)), "unknown error");
    EXPECT_EQ(std::string(msi_strerror(1)), "unknown error");
    EXPECT_EQ(std::string(msi_version()), "1.0.0");
}

}  // namespace

// SPDX-License-Identifier: MIT
// The emulated bridge's block packing, read back with the receiver library's own unpacking:
// every format rounds half away from zero to its step and clamps at full scale, values near the
// edges included, and the header and unused bytes carry nothing but the counter.
#include "block_packing.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "msi_core.h"

namespace {

namespace packing = msiemu::packing;

// v / step rounded half away from zero, clamped to the format's range, back at full scale.
int expected(int v, int step, int lo, int hi) {
    const double q = std::round(static_cast<double>(v) / step);
    return static_cast<int>(std::min<double>(std::max<double>(q, lo), hi)) * step;
}

// Values round every step of the format (ties, one either side) and at both ends of the range.
std::vector<int16_t> edgeValues(size_t n, int step) {
    std::vector<int16_t> v;
    const int around[] = {0,
                          1,
                          -1,
                          step / 2,
                          -step / 2,
                          step / 2 - 1,
                          -(step / 2 - 1),
                          step / 2 + 1,
                          32767,
                          -32768,
                          32767 - step / 2,
                          -32768 + step / 2,
                          32766,
                          -32767};
    for (int a : around) {
        v.push_back(static_cast<int16_t>(a));
    }
    for (size_t k = 0; v.size() < n; ++k) {
        v.push_back(static_cast<int16_t>(static_cast<int>(k * 977 % 65536) - 32768));
    }
    return v;
}

TEST(BlockPacking, EveryFormatRoundsAndClampsAsTheReceiverReadsIt) {
    struct Row {
        const char* name;
        int format;
        int step;  // for format 3, the step of chunks whose peak needs the coarsest scale
        int lo, hi;
    };
    const Row rows[] = {
        {"format_1_14_bit",        1, 4,   -8192, 8191},
        {"format_2_12_bit",        2, 16,  -2048, 2047},
        {"format_3_10_bit_scaled", 3, 64,  -512,  511 },
        {"format_4_8_bit",         4, 256, -128,  127 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const size_t values = 2 * packing::pairsPerBlock(row.format);
        ASSERT_EQ(packing::pairsPerBlock(row.format), msi_core_pairs_per_block(row.format));
        const std::vector<int16_t> iq = edgeValues(values, row.step);
        std::vector<uint8_t> block(packing::kBlockBytes, 0xEE);
        packing::packBlock(row.format, iq.data(), 0x89ABCDEFu, block.data());

        EXPECT_EQ(block[0], 0xEF);
        EXPECT_EQ(block[3], 0x89);
        for (size_t k = 4; k < 16; ++k) {
            EXPECT_EQ(block[k], 0) << "header byte " << k;
        }
        std::vector<int16_t> back(2 * 504);
        ASSERT_EQ(
            msi_core_unpack_samples(static_cast<uint32_t>(row.format), block.data(), back.data()),
            packing::pairsPerBlock(row.format));
        for (size_t k = 0; k < values; ++k) {
            int step = row.step;
            if (row.format == 3) {
                // Each chunk of eight takes the finest of steps 16, 32 and 64 that holds its peak.
                int peak = 0;
                for (size_t j = k / 8 * 8; j < k / 8 * 8 + 8; ++j) {
                    peak = std::max(peak, std::abs(static_cast<int>(iq[j])));
                }
                step = peak <= 511 * 16 ? 16 : (peak <= 511 * 32 ? 32 : 64);
            }
            ASSERT_EQ(back[k], expected(iq[k], step, row.lo, row.hi))
                << "value " << k << " = " << iq[k];
        }
        if (row.format == 3) {
            for (size_t k = 16 + 6 * 164; k < packing::kBlockBytes; ++k) {
                EXPECT_EQ(block[k], 0) << "unused byte " << k;
            }
        }
    }
}

TEST(BlockPacking, ConversionToSixteenBitsRoundsClampsAndSurvivesNonNumbers) {
    const float inf = std::numeric_limits<float>::infinity();
    const float in[] = {0.0f, 0.5f / 32768, -0.5f / 32768, 1.49f / 32768, 1.0f,         -1.0f,
                        2.0f, -7.5f,        inf,           -inf,          std::nanf("")};
    const int16_t want[] = {0, 1, -1, 1, 32767, -32768, 32767, -32768, 32767, -32768, 32767};
    int16_t out[std::size(in)];
    packing::toInt16(in, 1.0f, out, std::size(in));
    for (size_t k = 0; k < std::size(in); ++k) {
        EXPECT_EQ(out[k], want[k]) << "input " << in[k];
    }
    // The gain is applied before the rounding: 0.25 at 12 dB is 1.0 and clamps.
    const float quarter[] = {0.25f, -0.25f, 0.0001f};
    int16_t scaled[3];
    packing::toInt16(quarter, 4.0f, scaled, 3);
    EXPECT_EQ(scaled[0], 32767);
    EXPECT_EQ(scaled[1], -32768);
    EXPECT_EQ(scaled[2], 13);
}

// Packing straight from floats gives the block that converting to 16 bits and packing gives, in
// every format, out-of-range values and non-numbers included.
TEST(BlockPacking, PackingFromFloatsMatchesConvertingFirst) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> level(-1.3f, 1.3f);
    std::vector<float> in(2 * 504);
    for (float& v : in) {
        v = level(rng);
    }
    in[0] = std::nanf("");
    in[1] = std::numeric_limits<float>::infinity();
    in[2] = -std::numeric_limits<float>::infinity();
    in[3] = 0.5f / 32768;
    in[4] = -1.5f / 32768;
    for (int format = 1; format <= 4; ++format) {
        for (float scale : {1.0f, 0.37f, 3.0f}) {
            SCOPED_TRACE(testing::Message() << "format " << format << " scale " << scale);
            std::vector<int16_t> iq(2 * 504);
            std::vector<uint8_t> want(packing::kBlockBytes, 0xEE), got(packing::kBlockBytes, 0x11);
            packing::toInt16(in.data(), scale, iq.data(), 2 * packing::pairsPerBlock(format));
            packing::packBlock(format, iq.data(), 0x01020304u, want.data());
            std::vector<int16_t> scratch(2 * 504);
            packing::packBlockFromFloats(format, in.data(), scale, 0x01020304u, scratch.data(),
                                         got.data());
            EXPECT_EQ(got, want);
        }
    }
}

TEST(BlockPacking, AnEmptyBlockIsTheCounterAndZeros) {
    std::vector<uint8_t> block(packing::kBlockBytes, 0xEE);
    packing::zeroBlock(0x01020304u, block.data());
    EXPECT_EQ(block[0], 0x04);
    EXPECT_EQ(block[3], 0x01);
    for (size_t k = 4; k < block.size(); ++k) {
        ASSERT_EQ(block[k], 0) << k;
    }
}

}  // namespace

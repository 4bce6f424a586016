// SPDX-License-Identifier: MIT
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "msi_core.h"
#include "msi_simd.h"

namespace {

using Block = std::vector<uint8_t>;

// Builds a block whose first four bytes hold the counter, low byte first: 10080 is 0x2760, giving
// 0x60, 0x27, 0, 0. Samples start at byte 16, and everything after the counter is set to the fill
// value.
Block makeBlock(uint32_t counter, uint8_t fill = 0) {
    Block b(MSI_CORE_BLOCK_BYTES, fill);
    b[0] = static_cast<uint8_t>(counter);
    b[1] = static_cast<uint8_t>(counter >> 8);
    b[2] = static_cast<uint8_t>(counter >> 16);
    b[3] = static_cast<uint8_t>(counter >> 24);
    return b;
}

// A tracker past its start-up, expecting `expected` next.
msi_block_tracker_t syncedTracker(uint32_t expected) {
    // The other fields stay zero, so the statistics start at zero and no start-up blocks are left
    // to drop: the next block is delivered.
    msi_block_tracker_t t{};
    t.synced = 1;
    t.expected = expected;
    return t;
}

std::vector<int16_t> unpack(uint32_t format, const Block& b) {
    // The buffer has room for the largest format and is filled with a marker value. A marker still
    // in place just past the last sample shows that the unpacker stopped there.
    std::vector<int16_t> out(2 * MSI_CORE_MAX_BLOCK_PAIRS, 0x5555);
    // Expecting 0 matches the counter of the blocks the callers build, so the block counts as in
    // sequence and its samples are delivered.
    msi_block_tracker_t t = syncedTracker(0);
    const uint32_t pairs = msi_core_unpack_block(format, &t, b.data(), out.data());
    EXPECT_EQ(pairs, msi_core_pairs_per_block(format));
    return out;
}

TEST(Unpack, Format1FourteenBitWords) {
    // Bits 14-15 of each word are not part of the value and must not leak into it.
    Block b = makeBlock(0);
    // A word's low 14 bits are a signed value, scaled by 4. 0x1FFF is 8191 and gives 32764; 0x2000
    // is -8192 and gives -32768; 0xC001 loses its top two bits and gives 1 x 4 = 4.
    const uint16_t words[] = {0x1FFF, 0x2000, 0xC001, 0x3FFF, 0x0000, 0x4000};
    const int16_t want[] = {32764, -32768, 4, -4, 0, 0};
    for (size_t i = 0; i < 6; ++i) {
        b[16 + 2 * i] = static_cast<uint8_t>(words[i]);
        b[17 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
    }
    // Bytes 1022 and 1023 form word (1022 - 16) / 2 = 503, the last of the 504 values.
    b[1022] = 0x01;  // last word of the block: value 1
    const std::vector<int16_t> out = unpack(1, b);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i], want[i]);
    }
    EXPECT_EQ(out[503], 4);
    EXPECT_EQ(out[504], 0x5555);  // 252 pairs only
}

TEST(Unpack, Format2TwelveBitPairsOfThreeBytes) {
    struct Row {
        const char* name;
        uint8_t b[3];
        int16_t first;
        int16_t second;
    };
    // The first value takes byte 0 and the low half of byte 1, the second the high half of byte 1
    // and byte 2. So 34 A2 01 gives 0x234 and 0x01A, and each is then multiplied by 16.
    const Row rows[] = {
        {"small_positive", {0x01, 0x20, 0x00}, 16,         32        },
        {"minus_one_both", {0xFF, 0xFF, 0xFF}, -16,        -16       },
        {"most_negative",  {0x00, 0x08, 0x80}, -32768,     -32768    },
        {"most_positive",  {0xFF, 0xF7, 0x7F}, 32752,      32752     },
        {"mixed_nibbles",  {0x34, 0xA2, 0x01}, 0x234 * 16, 0x01A * 16},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Block b = makeBlock(0);
        std::memcpy(&b[16], row.b, 3);
        // 336 groups fill the 1008 sample bytes; the last one is at bytes 1021-1023.
        std::memcpy(&b[1021], row.b, 3);
        const std::vector<int16_t> out = unpack(2, b);
        EXPECT_EQ(out[0], row.first);
        EXPECT_EQ(out[1], row.second);
        EXPECT_EQ(out[2], 0);
        // The group at byte 1021 is number (1021 - 16) / 3 = 335, so its values land at 670 and
        // 671. Index 672 is past the 336 pairs and must keep the marker.
        EXPECT_EQ(out[670], row.first);
        EXPECT_EQ(out[671], row.second);
        EXPECT_EQ(out[672], 0x5555);
    }
}

// Packs 8 ten-bit values little-endian into one 10-byte chunk (value k in bits 10k..10k+9).
void packChunk(uint8_t* chunk, const int (&values)[8]) {
    // The bits are ORed in below, so the chunk has to start out as zero.
    std::memset(chunk, 0, 10);
    for (int k = 0; k < 8; ++k) {
        // Masking keeps the ten-bit two's complement form: -1 becomes 0x3FF and -512 becomes
        // 0x200.
        const uint32_t v = static_cast<uint32_t>(values[k]) & 0x3FFu;
        for (int bit = 0; bit < 10; ++bit) {
            if (v >> bit & 1u) {
                // A value may straddle bytes: value 1 covers bits 10 to 19, which are the top six
                // bits of byte 1 and the low four of byte 2.
                const int pos = 10 * k + bit;
                chunk[pos / 8] |= static_cast<uint8_t>(1u << (pos % 8));
            }
        }
    }
}

TEST(Unpack, Format3TenBitChunksWithScaleCodes) {
    // Bytes 1000-1023 are not samples: fill them with junk to show they are ignored.
    Block b = makeBlock(0);
    std::memset(&b[1000], 0xFF, 24);
    const int values[8] = {511, -512, 1, -1, 0, 256, -256, 3};
    // Scale codes per chunk, in the group's 32-bit word (2 bits per chunk).
    const uint32_t codes[16] = {2, 0, 1, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0};
    for (int g = 0; g < 6; ++g) {
        // A group is 16 chunks of 10 bytes plus a 4-byte scale word, 164 bytes. Six groups after
        // the 16-byte header end at byte 1000.
        uint8_t* group = &b[16 + 164 * g];
        uint32_t scale = 0;
        for (int c = 0; c < 16; ++c) {
            packChunk(group + 10 * c, values);
            scale |= codes[c] << (2 * c);
        }
        group[160] = static_cast<uint8_t>(scale);
        group[161] = static_cast<uint8_t>(scale >> 8);
        group[162] = static_cast<uint8_t>(scale >> 16);
        group[163] = static_cast<uint8_t>(scale >> 24);
    }
    const std::vector<int16_t> out = unpack(3, b);
    // Full scale (codes 2 and 3): value x 64. Code 0: a further >> 2, code 1: >> 1.
    const int16_t full[8] = {32704, -32768, 64, -64, 0, 16384, -16384, 192};
    const int16_t quarter[8] = {8176, -8192, 16, -16, 0, 4096, -4096, 48};
    const int16_t half[8] = {16352, -16384, 32, -32, 0, 8192, -8192, 96};
    for (int g = 0; g < 6; ++g) {
        for (int c = 0; c < 16; ++c) {
            const int16_t* want = codes[c] == 0 ? quarter : codes[c] == 1 ? half : full;
            for (int k = 0; k < 8; ++k) {
                SCOPED_TRACE(testing::Message()
                             << "group " << g << " chunk " << c << " value " << k);
                // Each group yields 128 values, so the last one checked is 5 x 128 + 15 x 8 + 7 =
                // 767.
                ASSERT_EQ(out[g * 128 + c * 8 + k], want[k]);
            }
        }
    }
    EXPECT_EQ(out[768], 0x5555);  // 384 pairs only
}

TEST(Unpack, Format3VectorPathMatchesScalarReference) {
    // Random sample bytes and scale words: the vector unpacker (used where the CPU has one) must
    // agree with the plain scalar reference value for value.
    std::mt19937 rng(31);
    // The generator's fixed seed gives the same 200 blocks on each run, so a reported trial number
    // can be reproduced.
    for (int trial = 0; trial < 200; ++trial) {
        Block b = makeBlock(0);
        for (size_t k = 16; k < b.size(); ++k) {
            b[k] = static_cast<uint8_t>(rng());
        }
        // Both buffers start out equal and are compared whole, so a stray write past the 768
        // samples by just one of the unpackers shows up as well, unless it happens to write a 1.
        std::vector<int16_t> fast(2 * MSI_CORE_MAX_BLOCK_PAIRS, 1);
        std::vector<int16_t> slow(2 * MSI_CORE_MAX_BLOCK_PAIRS, 1);
        ASSERT_EQ(msi_core_unpack_samples(3, b.data(), fast.data()), 384u);
        // The reference takes a pointer to the samples, not to the block, so the 16 header bytes
        // are skipped here.
        msi_core_unpack10_portable(b.data() + 16, slow.data());
        ASSERT_EQ(fast, slow) << "trial " << trial;
    }
}

TEST(Unpack, Format4SignedBytes) {
    Block b = makeBlock(0);
    const uint8_t bytes[] = {0x80, 0x7F, 0x01, 0xFF, 0x00};
    // Each signed byte is multiplied by 256: 0x7F is 127 and gives 32512, 0x80 is -128 and gives
    // -32768.
    const int16_t want[] = {-32768, 32512, 256, -256, 0};
    std::memcpy(&b[16], bytes, 5);
    b[1023] = 0x7F;
    const std::vector<int16_t> out = unpack(4, b);
    for (size_t i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i], want[i]);
    }
    EXPECT_EQ(out[1007], 32512);
}

TEST(Unpack, UnknownFormatWritesNothingCountsNothing) {
    const Block b = makeBlock(0);
    // Eight values are enough only because an unknown format must write nothing; a real block
    // would overrun this buffer.
    std::vector<int16_t> out(8, 7);
    // 0 and 5 lie just outside the known formats 1 to 4.
    for (uint32_t format : {0u, 5u, 255u}) {
        SCOPED_TRACE(format);
        msi_block_tracker_t t{};
        EXPECT_EQ(msi_core_unpack_block(format, &t, b.data(), out.data()), 0u);
        EXPECT_EQ(t.synced, 0);
        EXPECT_EQ(t.startup_blocks + t.stale_blocks, 0u);
        EXPECT_EQ(msi_core_unpack_samples(format, b.data(), out.data()), 0u);
        EXPECT_EQ(out[0], 7);
    }
}

// Runs counters through a fresh tracker (format 1, 252 pairs) and returns the pairs each gave.
std::vector<uint32_t> run(msi_block_tracker_t& t, const std::vector<uint32_t>& counters) {
    // The samples are overwritten by each block, as only the pair counts matter here. The tracker
    // belongs to the caller, who can inspect its statistics afterwards.
    std::vector<int16_t> out(2 * MSI_CORE_MAX_BLOCK_PAIRS);
    std::vector<uint32_t> got;
    for (uint32_t c : counters) {
        const Block b = makeBlock(c);
        got.push_back(msi_core_unpack_block(1, &t, b.data(), out.data()));
    }
    return got;
}

// The default step is the 252 pairs of a format 1 block, so each counter is the one the tracker
// expects after the block before.
std::vector<uint32_t> inSequence(uint32_t first, size_t n, uint32_t step = 252) {
    std::vector<uint32_t> v;
    for (size_t i = 0; i < n; ++i) {
        v.push_back(first + static_cast<uint32_t>(i) * step);
    }
    return v;
}

TEST(Tracker, StaleBlocksBeforeSync) {
    msi_block_tracker_t t{};
    // Before sync, a counter above 1,000,000 marks a block as stale. Such a block is dropped and
    // counted apart from the start-up blocks, and the tracker goes on waiting.
    const std::vector<uint32_t> got = run(t, {5000000, 1000001, 1000000});
    EXPECT_EQ(got, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(t.stale_blocks, 2u);
    EXPECT_EQ(t.synced, 1);  // 1,000,000 itself still syncs
    EXPECT_EQ(t.startup_blocks, 1u);
}

TEST(Tracker, FirstBlockAndThirtyTwoMoreAreDropped) {
    msi_block_tracker_t t{};
    const std::vector<uint32_t> got = run(t, inSequence(0, 35));
    for (size_t i = 0; i < 33; ++i) {
        EXPECT_EQ(got[i], 0u) << "block " << i;
    }
    EXPECT_EQ(got[33], 252u);
    EXPECT_EQ(got[34], 252u);
    EXPECT_EQ(t.startup_blocks, 33u);
    // The 33 dropped blocks are 8316 pairs, yet they don't count as lost samples: start-up drops
    // have their own counter.
    EXPECT_EQ(t.samples_lost + t.gap_events + t.resyncs, 0u);
}

TEST(Tracker, JumpDuringCountdownRestartsIt) {
    msi_block_tracker_t t{};
    std::vector<uint32_t> counters = inSequence(0, 10);
    // After ten blocks the tracker expects 2520 and gets 100000. Dropped are the 10 blocks before,
    // the jump block and 32 more, 43 together, so the last of these 34 is the first one delivered.
    const std::vector<uint32_t> after = inSequence(100000, 34);  // jump, then a clean run
    counters.insert(counters.end(), after.begin(), after.end());
    const std::vector<uint32_t> got = run(t, counters);
    // The jump block itself restarts the count at 32; 32 more in sequence, then delivery.
    for (size_t i = 0; i < 43; ++i) {
        EXPECT_EQ(got[i], 0u) << "block " << i;
    }
    EXPECT_EQ(got[43], 252u);
    EXPECT_EQ(t.startup_blocks, 43u);
    // Jumps during start-up are not counted as gaps.
    EXPECT_EQ(t.gap_events, 0u);
}

TEST(Tracker, OutOfSequenceBlocksAreCountedAndDelivered) {
    struct Row {
        const char* name;
        uint32_t expected;
        uint32_t counter;
        uint64_t lost;
        uint64_t gaps;
        uint64_t resyncs;
    };
    // The distance is counter minus expected, modulo 2^32. From 1 up to 2^31 - 1 it is a gap of
    // that many lost pairs; a larger one is a step back, counted as a resync with nothing lost.
    // Across the wrap, 0x10 - 0xFFFFFF00 gives 0x110, or 272 pairs.
    const Row rows[] = {
        {"two_blocks_missing",      10080,      10080 + 504, 504,        1, 0},
        {"one_pair_missing",        10080,      10081,       1,          1, 0},
        {"backward_jump",           10080,      10080 - 252, 0,          0, 1},
        {"repeat_of_same",          10080,      10080 - 252, 0,          0, 1},
        {"forward_across_wrap",     0xFFFFFF00, 0x00000010,  0x110,      1, 0},
        {"far_forward_is_backward", 0,          0x80000001,  0,          0, 1},
        {"largest_forward",         0,          0x7FFFFFFF,  0x7FFFFFFF, 1, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        msi_block_tracker_t t = syncedTracker(row.expected);
        std::vector<int16_t> out(2 * MSI_CORE_MAX_BLOCK_PAIRS);
        const Block b = makeBlock(row.counter);
        EXPECT_EQ(msi_core_unpack_block(1, &t, b.data(), out.data()), 252u);
        EXPECT_EQ(t.samples_lost, row.lost);
        EXPECT_EQ(t.gap_events, row.gaps);
        EXPECT_EQ(t.resyncs, row.resyncs);
        // The tracker follows the counter it received, even backwards: after 9828 it expects 10080
        // again. Holding on to the old expectation would report the same jump again on the next
        // block.
        EXPECT_EQ(t.expected, row.counter + 252);
        // The next block in sequence with the new counter is clean.
        const Block next = makeBlock(row.counter + 252);
        EXPECT_EQ(msi_core_unpack_block(1, &t, next.data(), out.data()), 252u);
        EXPECT_EQ(t.gap_events + t.resyncs, row.gaps + row.resyncs);
    }
}

}  // namespace

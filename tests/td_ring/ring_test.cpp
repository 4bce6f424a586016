// SPDX-License-Identifier: MIT
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "td_ring.h"

namespace {

// Drives the ring of floats through its C interface: how capacity is rounded, what overflow keeps
// and counts, order across the end of the buffer, 16-bit input, the receive callback, reset and
// null handles. Rings are held in a unique_ptr whose deleter calls td_ring_destroy, so an ASSERT
// that returns early still frees them. Tests share no ring; they write known values, then compare
// the returned counts, the available and dropped counters and the data read back.
struct RingDeleter {
    void operator()(td_ring_t* r) const { td_ring_destroy(r); }
};
using Ring = std::unique_ptr<td_ring_t, RingDeleter>;

// EXPECT, not ASSERT: a failing ASSERT does a plain return, which does not compile in a function
// that returns a value. A null ring is therefore reported here and still handed to the caller.
Ring makeRing(size_t capacity) {
    Ring r(td_ring_create(capacity));
    EXPECT_NE(r, nullptr);
    return r;
}

// Consecutive whole numbers, so a value tells its position: iota(3, 100) is 100, 101, 102. Numbers
// this small are exact in a float, which lets the tests compare with EXPECT_EQ. With n = 0 the
// vector is empty and its data() may be null.
std::vector<float> iota(size_t n, float first) {
    std::vector<float> v(n);
    for (size_t i = 0; i < n; ++i) {
        v[i] = first + static_cast<float>(i);
    }
    return v;
}

TEST(TdRing, CapacityIsNextPowerOfTwo) {
    struct Row {
        const char* name;
        size_t requested;
        uint64_t made;
    };
    // Powers of two stay as they are (33554432 is 2^25) and the rest go up: 96000 lies between
    // 65536 and 131072 and gets the latter.
    const Row rows[] = {
        {"zero_gives_one",        0,        1       },
        {"one_gives_one",         1,        1       },
        {"three_rounds_up",       3,        4       },
        {"audio_ring",            96000,    131072  },
        {"power_of_two_is_kept",  33554432, 33554432},
        {"one_past_power_of_two", 1025,     2048    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ring r = makeRing(row.requested);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(td_ring_capacity(r.get()), row.made);
        EXPECT_EQ(td_ring_available(r.get()), 0u);
        EXPECT_EQ(td_ring_dropped(r.get()), 0u);
    }
}

TEST(TdRing, ImpossibleCapacityGivesNull) {
    // The next power of two above SIZE_MAX does not fit in a size_t, so there is no capacity to
    // round up to.
    EXPECT_EQ(td_ring_create(SIZE_MAX), nullptr);
}

TEST(TdRing, OverflowStoresHeadDropsTail) {
    struct Row {
        const char* name;
        size_t prefill;    // floats written first
        size_t write;      // floats offered next
        size_t stored;     // expected result of the second write
        uint64_t dropped;  // expected dropped count after it
    };
    // Stored is the smaller of the offer and the free space, and dropped is the rest: with 3 of 8
    // taken, 6 offered floats meet 5 free places, so 5 are stored and 1 is dropped.
    const Row rows[] = {
        {"ten_into_empty_eight", 0, 10, 8, 2},
        {"into_full_ring",       8, 5,  0, 5},
        {"exactly_fills",        3, 5,  5, 0},
        {"one_too_many",         3, 6,  5, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Ring r = makeRing(8);
        // The prefill counts from 100 and the second write from 0, so the read-back shows which
        // write each float came from.
        const std::vector<float> first = iota(row.prefill, 100.0f);
        ASSERT_EQ(td_ring_write(r.get(), first.data(), first.size()), row.prefill);
        const std::vector<float> src = iota(row.write, 0.0f);
        EXPECT_EQ(td_ring_write(r.get(), src.data(), src.size()), row.stored);
        EXPECT_EQ(td_ring_dropped(r.get()), row.dropped);
        EXPECT_EQ(td_ring_available(r.get()), row.prefill + row.stored);
        // Nothing already in the ring is overwritten; the stored part is the head of src.
        std::vector<float> out(16, -1.0f);
        // Asks for 16 from a ring of 8, so floats beyond the expected ones would show in the
        // count.
        const size_t n = td_ring_read(r.get(), out.data(), out.size());
        ASSERT_EQ(n, row.prefill + row.stored);
        for (size_t i = 0; i < row.prefill; ++i) {
            EXPECT_EQ(out[i], 100.0f + static_cast<float>(i));
        }
        for (size_t i = 0; i < row.stored; ++i) {
            EXPECT_EQ(out[row.prefill + i], static_cast<float>(i));
        }
    }
}

TEST(TdRing, WritesAndReadsCrossingTheEndStayInOrder) {
    // Start the indices near the end of the buffer so each write and read splits in two copies,
    // then run the indices well past several multiples of the capacity.
    Ring r = makeRing(8);
    std::vector<float> junk(6, 0.0f);
    // Six in and six out leave the ring empty with both indices at 6, so the first round's three
    // floats land in places 6, 7 and 0.
    ASSERT_EQ(td_ring_write(r.get(), junk.data(), 6), 6u);
    ASSERT_EQ(td_ring_read(r.get(), junk.data(), 6), 6u);
    float next = 0.0f;
    float expect = 0.0f;
    for (int round = 0; round < 20; ++round) {
        // The size cycles through 3, 4, 5, 6, 7, so 20 rounds move 100 floats. Each round empties
        // the ring again, so even 7 floats fit and nothing may be dropped.
        const size_t n = 3 + static_cast<size_t>(round % 5);  // 3..7 floats, never aligned
        const std::vector<float> src = iota(n, next);
        ASSERT_EQ(td_ring_write(r.get(), src.data(), n), n);
        next += static_cast<float>(n);
        std::vector<float> out(n);
        ASSERT_EQ(td_ring_read(r.get(), out.data(), n), n);
        // The expected value carries on from round to round, so a float lost or repeated in one
        // round is caught there or in the next.
        for (float v : out) {
            ASSERT_EQ(v, expect);
            expect += 1.0f;
        }
    }
    EXPECT_EQ(td_ring_dropped(r.get()), 0u);
}

TEST(TdRing, ReadReturnsOnlyWhatIsThere) {
    Ring r = makeRing(16);
    const std::vector<float> src = iota(5, 1.0f);
    td_ring_write(r.get(), src.data(), 5);
    std::vector<float> out(10, -1.0f);
    EXPECT_EQ(td_ring_read(r.get(), out.data(), 10), 5u);
    EXPECT_EQ(out[4], 5.0f);
    EXPECT_EQ(out[5], -1.0f);  // beyond what was read, untouched
    // The first read consumed the five floats, so the same request now finds nothing.
    EXPECT_EQ(td_ring_read(r.get(), out.data(), 10), 0u);
    EXPECT_EQ(td_ring_available(r.get()), 0u);
}

TEST(TdRing, SixteenBitValuesScaleBy2PowMinus15) {
    Ring r = makeRing(16);
    const int16_t src[] = {-32768, 16384, 0, 32767, -1, 1};
    // Dividing a 16-bit integer by 32768 is exact in a float, so exact comparison is right. The
    // range is lopsided: -32768 gives -1, while 32767 stays just below 1.
    const float want[] = {-1.0f,          0.5f, 0.0f, 32767.0f / 32768.0f, -1.0f / 32768.0f,
                          1.0f / 32768.0f};
    ASSERT_EQ(td_ring_write_i16(r.get(), src, 6), 6u);
    float out[6] = {};
    ASSERT_EQ(td_ring_read(r.get(), out, 6), 6u);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i], want[i]);
    }
}

TEST(TdRing, SixteenBitWriteDropsAndWrapsLikeFloatWrite) {
    Ring r = makeRing(8);
    int16_t src[10];
    for (int i = 0; i < 10; ++i) {
        // Runs from -16384 to 20480 in steps of 4096: all distinct and within int16_t, so a
        // misplaced value cannot pass for another.
        src[i] = static_cast<int16_t>(i * 4096 - 16384);
    }
    float skip[5];
    ASSERT_EQ(td_ring_write_i16(r.get(), src, 5), 5u);
    ASSERT_EQ(td_ring_read(r.get(), skip, 5), 5u);
    // 10 offered at write index 5 of an 8-float ring: 8 stored across the end, 2 dropped.
    EXPECT_EQ(td_ring_write_i16(r.get(), src, 10), 8u);
    EXPECT_EQ(td_ring_dropped(r.get()), 2u);
    float out[8];
    ASSERT_EQ(td_ring_read(r.get(), out, 8), 8u);
    // These are the first eight values offered, so the two dropped ones are src[8] and src[9].
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(out[i], static_cast<float>(src[i]) / 32768.0f);
    }
}

TEST(TdRing, ReceiveCallbackStoresTwoValuesPerPair) {
    Ring r = makeRing(64);
    const int16_t iq[10] = {-32768, 16384, 1, 2, 3, 4, 5, 6, 7, 8};
    // The count is in pairs, not values: 5 pairs are the 10 entries of iq. Checking out[9] below
    // shows that the second half of the last pair arrived too.
    td_ring_rx_callback(iq, 5, r.get());
    EXPECT_EQ(td_ring_available(r.get()), 10u);
    float out[10];
    ASSERT_EQ(td_ring_read(r.get(), out, 10), 10u);
    EXPECT_EQ(out[0], -1.0f);
    EXPECT_EQ(out[1], 0.5f);
    EXPECT_EQ(out[9], 8.0f / 32768.0f);
    td_ring_rx_callback(iq, 5, nullptr);  // no ring: ignored
}

TEST(TdRing, ResetEmptiesAndClearsDropped) {
    Ring r = makeRing(4);
    const std::vector<float> src = iota(7, 0.0f);
    // Seven floats into four places store 4 and drop 3, so both counters are above zero before the
    // reset.
    td_ring_write(r.get(), src.data(), 7);
    ASSERT_EQ(td_ring_dropped(r.get()), 3u);
    td_ring_reset(r.get());
    EXPECT_EQ(td_ring_available(r.get()), 0u);
    EXPECT_EQ(td_ring_dropped(r.get()), 0u);
    float out[4];
    EXPECT_EQ(td_ring_read(r.get(), out, 4), 0u);
    // Usable again at full capacity after the reset.
    EXPECT_EQ(td_ring_write(r.get(), src.data(), 4), 4u);
}

TEST(TdRing, NullHandleIsHarmless) {
    float f[2] = {};
    int16_t s[2] = {};
    td_ring_destroy(nullptr);
    td_ring_reset(nullptr);
    EXPECT_EQ(td_ring_available(nullptr), 0u);
    EXPECT_EQ(td_ring_dropped(nullptr), 0u);
    // The buffers are real and the counts above zero, so a result of 0 can come only from the null
    // handle.
    EXPECT_EQ(td_ring_write(nullptr, f, 2), 0u);
    EXPECT_EQ(td_ring_write_i16(nullptr, s, 2), 0u);
    EXPECT_EQ(td_ring_read(nullptr, f, 2), 0u);
}

}  // namespace

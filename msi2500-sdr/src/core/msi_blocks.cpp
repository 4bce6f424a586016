// SPDX-License-Identifier: MIT
// Sample blocks: sequence check and unpacking of the bridge's four formats into signed 16-bit
// interleaved I/Q (full scale 32768).
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "msi_core.h"
#include "msi_simd.h"

namespace {

constexpr uint32_t kSampleBytes = MSI_CORE_BLOCK_BYTES - MSI_CORE_BLOCK_HEADER_BYTES;  // 1008
// A first counter above this belongs to a stream that ran before ours.
constexpr uint32_t kStaleCounter = 1000000;
// Blocks dropped after the first one while the bridge's filters settle.
constexpr int32_t kStartupBlocks = 32;

uint32_t le32(const uint8_t* p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8
           | static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

// Format 1: 504 little-endian words, a signed 14-bit value in bits 0-13. Shifting left by 2
// puts its sign in bit 15 and scales it to full scale 32768.
MSI_KERNEL_BODY void unpack14Body(const uint8_t* __restrict in, int16_t* __restrict out) {
#pragma omp simd
    for (uint32_t i = 0; i < kSampleBytes / 2; ++i) {
        const uint16_t w = static_cast<uint16_t>(in[2 * i] | in[2 * i + 1] << 8);
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(w << 2));
    }
}

// Format 2: 168 x 3 bytes, two 12-bit values each (bits 0-11 and 12-23 of the little-endian
// group), scaled by 16 into the top 12 bits of the 16-bit value.
MSI_KERNEL_BODY void unpack12Body(const uint8_t* __restrict in, int16_t* __restrict out) {
#pragma omp simd
    for (uint32_t g = 0; g < kSampleBytes / 3; ++g) {
        const uint32_t b0 = in[3 * g];
        const uint32_t b1 = in[3 * g + 1];
        const uint32_t b2 = in[3 * g + 2];
        out[2 * g] = static_cast<int16_t>(static_cast<uint16_t>(b0 << 4 | (b1 & 0x0F) << 12));
        out[2 * g + 1] = static_cast<int16_t>(static_cast<uint16_t>((b1 & 0xF0) | b2 << 8));
    }
}

// Format 3: 6 groups of 164 bytes: 16 chunks of 10 bytes (8 values of 10 bits, little-endian
// bit order, so every 5 bytes hold 4 values) and a 32-bit scale word with a 2-bit code per
// chunk. A value is scaled by 64 into the top 10 bits, then shifted right by 2 for code 0 and by
// 1 for code 1 (codes 2 and 3 keep full scale).
constexpr uint32_t kGroupBytes = 164;
constexpr uint32_t kGroups = 6;
constexpr uint32_t kChunks = 16;
constexpr uint32_t kChunkBytes = 10;

MSI_DISPATCH_AVX2(unpack14, (const uint8_t* in, int16_t* out), (in, out))
MSI_DISPATCH_AVX2(unpack12, (const uint8_t* in, int16_t* out), (in, out))

// Applies each chunk's scale code to the 8 values of that chunk: 0 shifts right by 2, 1 by 1,
// 2 and 3 keep full scale.
int chunkShift(uint32_t scale, uint32_t chunk) {
    const uint32_t code = scale >> (2 * chunk) & 3u;
    return code == 0 ? 2 : code == 1 ? 1 : 0;
}

#if MSI_X86_DISPATCH
// One chunk per 16-byte load: a byte shuffle puts each value's 16-bit window (value k of a quad
// starts at byte k, bit 2k) in a lane, a multiply shifts lane k left by 6 - 2k, and the mask
// keeps the top 10 bits. The 16-byte load reads at most 6 bytes past a chunk, which stays inside
// the 1024-byte block even for the last chunk (block bytes 986..1001).
__attribute__((target("ssse3"))) void unpack10Ssse3(const uint8_t* __restrict in,
                                                    int16_t* __restrict out) {
    const __m128i windows = _mm_setr_epi8(0, 1, 1, 2, 2, 3, 3, 4, 5, 6, 6, 7, 7, 8, 8, 9);
    const __m128i shifts = _mm_setr_epi16(64, 16, 4, 1, 64, 16, 4, 1);
    const __m128i top10 = _mm_set1_epi16(static_cast<short>(0xFFC0));
    for (uint32_t g = 0; g < kGroups; ++g) {
        const uint8_t* group = in + g * kGroupBytes;
        const uint32_t scale = le32(group + kChunks * kChunkBytes);
        for (uint32_t c = 0; c < kChunks; ++c) {
            const __m128i raw =
                _mm_loadu_si128(reinterpret_cast<const __m128i*>(group + c * kChunkBytes));
            __m128i v = _mm_shuffle_epi8(raw, windows);
            v = _mm_and_si128(_mm_mullo_epi16(v, shifts), top10);
            v = _mm_sra_epi16(v, _mm_cvtsi32_si128(chunkShift(scale, c)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (g * kChunks + c) * 8), v);
        }
    }
}

#endif

void unpack10(const uint8_t* __restrict in, int16_t* __restrict out) {
#if MSI_X86_DISPATCH
    if (msi_core_cpu_has_ssse3()) {
        unpack10Ssse3(in, out);
        return;
    }
#endif
    msi_core_unpack10_portable(in, out);
}

// Format 4: 1008 signed bytes scaled by 256.
MSI_KERNEL_BODY void unpack8Body(const uint8_t* __restrict in, int16_t* __restrict out) {
#pragma omp simd
    for (uint32_t i = 0; i < kSampleBytes; ++i) {
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(in[i]) << 8);
    }
}

MSI_DISPATCH_AVX2(unpack8, (const uint8_t* in, int16_t* out), (in, out))

}  // namespace

extern "C" {

void msi_core_unpack10_portable(const uint8_t* in, int16_t* out) {
    for (uint32_t g = 0; g < kGroups; ++g) {
        const uint8_t* group = in + g * kGroupBytes;
        const uint32_t scale = le32(group + kChunks * kChunkBytes);
        for (uint32_t c = 0; c < kChunks; ++c) {
            const int shift = chunkShift(scale, c);
            const uint8_t* chunk = group + c * kChunkBytes;
            int16_t* v = out + (g * kChunks + c) * 8;
            // Every 5 bytes hold 4 values; value k of a quad lies in the 16-bit window starting
            // at byte k, at bit 2k. Shifting the window left by 6 - 2k and masking the low 6 bits
            // puts the value in the top 10 bits: the value x 64.
            for (uint32_t h = 0; h < 2; ++h) {
                const uint8_t* b = chunk + 5 * h;
                for (uint32_t k = 0; k < 4; ++k) {
                    const uint32_t w = b[k] | static_cast<uint32_t>(b[k + 1]) << 8;
                    const uint16_t full = static_cast<uint16_t>((w << (6 - 2 * k)) & 0xFFC0u);
                    v[4 * h + k] = static_cast<int16_t>(static_cast<int16_t>(full) >> shift);
                }
            }
        }
    }
}

uint32_t msi_core_unpack_samples(uint32_t format, const uint8_t* block, int16_t* out) {
    if (block == nullptr || out == nullptr) {
        return 0;
    }
    const uint8_t* in = block + MSI_CORE_BLOCK_HEADER_BYTES;
    switch (format) {
        case 1:
            unpack14(in, out);
            break;
        case 2:
            unpack12(in, out);
            break;
        case 3:
            unpack10(in, out);
            break;
        case 4:
            unpack8(in, out);
            break;
        default:
            return 0;
    }
    return msi_core_pairs_per_block(format);
}

uint32_t msi_core_unpack_block(uint32_t format, msi_block_tracker_t* tracker, const uint8_t* block,
                               int16_t* out) {
    const uint32_t pairs = msi_core_pairs_per_block(format);
    if (pairs == 0 || tracker == nullptr || block == nullptr) {
        return 0;
    }
    const uint32_t counter = le32(block);
    if (!tracker->synced) {
        if (counter > kStaleCounter) {
            tracker->stale_blocks += 1;
            return 0;
        }
        tracker->synced = 1;
        tracker->countdown = kStartupBlocks;
        tracker->expected = counter + pairs;
        tracker->startup_blocks += 1;
        return 0;
    }
    if (tracker->countdown > 0) {
        // Only an unbroken run of start-up blocks counts down; a jump starts the wait again.
        if (counter == tracker->expected) {
            tracker->countdown -= 1;
        } else {
            tracker->countdown = kStartupBlocks;
        }
        tracker->expected = counter + pairs;
        tracker->startup_blocks += 1;
        return 0;
    }
    if (counter != tracker->expected) {
        // Modular difference: a counter that wrapped past 2^32 is still a small forward step.
        const int32_t d = static_cast<int32_t>(counter - tracker->expected);
        if (d > 0) {
            tracker->samples_lost += static_cast<uint64_t>(d);
            tracker->gap_events += 1;
        } else {
            tracker->resyncs += 1;
        }
    }
    tracker->expected = counter + pairs;
    return msi_core_unpack_samples(format, block, out);
}

}  // extern "C"

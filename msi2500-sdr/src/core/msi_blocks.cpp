// SPDX-License-Identifier: MIT
// Sample blocks: sequence check and unpacking of the bridge's four formats into signed 16-bit
// interleaved I/Q (full scale 32768).
#include <cstring>

#include "msi_core.h"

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
void unpack14(const uint8_t* __restrict in, int16_t* __restrict out) {
#pragma omp simd
    for (uint32_t i = 0; i < kSampleBytes / 2; ++i) {
        const uint16_t w = static_cast<uint16_t>(in[2 * i] | in[2 * i + 1] << 8);
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(w << 2));
    }
}

// Format 2: 168 x 3 bytes, two 12-bit values each (bits 0-11 and 12-23 of the little-endian
// group), scaled by 16 into the top 12 bits of the 16-bit value.
void unpack12(const uint8_t* __restrict in, int16_t* __restrict out) {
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

void unpack10(const uint8_t* __restrict in, int16_t* __restrict out) {
    for (uint32_t g = 0; g < kGroups; ++g) {
        const uint8_t* group = in + g * kGroupBytes;
        const uint32_t scale = le32(group + kChunks * kChunkBytes);
        int16_t* gout = out + g * kChunks * 8;
        for (uint32_t c = 0; c < kChunks; ++c) {
            const uint32_t code = scale >> (2 * c) & 3u;
            const int shift = code == 0 ? 2 : code == 1 ? 1 : 0;
            const uint8_t* chunk = group + c * kChunkBytes;
            int16_t* cout = gout + c * 8;
            for (uint32_t h = 0; h < 2; ++h) {
                const uint8_t* b = chunk + 5 * h;
                const uint32_t v[4] = {
                    b[0] | (b[1] & 0x03u) << 8,
                    b[1] >> 2 | (b[2] & 0x0Fu) << 6,
                    b[2] >> 4 | (b[3] & 0x3Fu) << 4,
                    b[3] >> 6 | static_cast<uint32_t>(b[4]) << 2,
                };
                for (uint32_t k = 0; k < 4; ++k) {
                    const int16_t full = static_cast<int16_t>(static_cast<uint16_t>(v[k] << 6));
                    cout[4 * h + k] = static_cast<int16_t>(full >> shift);
                }
            }
        }
    }
}

// Format 4: 1008 signed bytes scaled by 256.
void unpack8(const uint8_t* __restrict in, int16_t* __restrict out) {
#pragma omp simd
    for (uint32_t i = 0; i < kSampleBytes; ++i) {
        out[i] = static_cast<int16_t>(static_cast<uint16_t>(in[i]) << 8);
    }
}

}  // namespace

extern "C" {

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

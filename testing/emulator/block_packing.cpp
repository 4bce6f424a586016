// SPDX-License-Identifier: MIT
// Packing is most of what the emulated bridge costs once its scene lies outside the band: every
// format first rounds the whole block in one counted loop over plain arrays, which the compiler
// vectorises, and only then lays the values out in bytes. Rounding and storing bytes in the same
// loop kept it scalar (6 ns a pair at 2.4 MS/s, a tenth of the emulator's time).
#include "block_packing.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "wide_loops.h"

namespace msiemu::packing {
namespace {

// v / 2^shift rounded half away from zero, clamped to lo..hi. Every step of the formats is a
// power of two. Branch-free: on noise the sign is a coin toss, and a branch on it mispredicted
// half the time.
inline int quantise(int v, int shift, int lo, int hi) {
    const int half = (1 << shift) >> 1;
    const int sign = v >> 31;  // 0 or -1
    const int magnitude = (v ^ sign) - sign;
    const int q = (((magnitude + half) >> shift) ^ sign) - sign;
    return std::min(std::max(q, lo), hi);
}

void writeCounter(uint32_t counter, uint8_t* block) {
    for (int k = 0; k < 4; ++k) {
        block[k] = static_cast<uint8_t>(counter >> (8 * k));
    }
}

// 16-bit words, least significant byte first, as the bus carries them.
void storeWords(const uint16_t* words, size_t n, uint8_t* out) {
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, words, 2 * n);
    } else {
        for (size_t k = 0; k < n; ++k) {
            out[2 * k] = static_cast<uint8_t>(words[k]);
            out[2 * k + 1] = static_cast<uint8_t>(words[k] >> 8);
        }
    }
}

MSIEMU_WIDE void packFourteen(const int16_t* __restrict iq, uint8_t* samples) {
    uint16_t words[504];
    for (size_t k = 0; k < 504; ++k) {
        words[k] = static_cast<uint16_t>(quantise(iq[k], 2, -8192, 8191) & 0x3FFF);
    }
    storeWords(words, 504, samples);
}

// 336 three-byte groups fill the 1008 sample bytes, one I/Q pair per group: I in bits 0-11,
// Q in bits 12-23.
MSIEMU_WIDE void packTwelve(const int16_t* __restrict iq, uint8_t* samples) {
    uint32_t values[672];
    for (size_t k = 0; k < 672; ++k) {
        values[k] = static_cast<uint32_t>(quantise(iq[k], 4, -2048, 2047)) & 0xFFF;
    }
    for (size_t k = 0; k < 336; ++k) {
        const uint32_t g24 = values[2 * k] | (values[2 * k + 1] << 12);
        uint8_t* p = samples + 3 * k;
        p[0] = static_cast<uint8_t>(g24);
        p[1] = static_cast<uint8_t>(g24 >> 8);
        p[2] = static_cast<uint8_t>(g24 >> 16);
    }
}

// Six groups of sixteen 8-value chunks; each chunk picks the finest scale that holds its largest
// value: code 0 steps by 16, code 1 by 32, code 2 by 64.
void packTen(const int16_t* iq, uint8_t* samples) {
    for (size_t group = 0; group < 6; ++group) {
        uint8_t* gp = samples + group * 164;
        uint32_t scaleWord = 0;
        for (size_t chunk = 0; chunk < 16; ++chunk) {
            const int16_t* v = iq + group * 128 + chunk * 8;
            int peak = 0;
            for (int k = 0; k < 8; ++k) {
                peak = std::max(peak, std::abs(static_cast<int>(v[k])));
            }
            const uint32_t code = peak <= 511 * 16 ? 0 : (peak <= 511 * 32 ? 1 : 2);
            const int shift = 4 + static_cast<int>(code);
            scaleWord |= code << (2 * chunk);
            unsigned __int128 bits = 0;
            for (int k = 0; k < 8; ++k) {
                const uint32_t q = static_cast<uint32_t>(quantise(v[k], shift, -512, 511)) & 0x3FF;
                bits |= static_cast<unsigned __int128>(q) << (10 * k);
            }
            for (int k = 0; k < 10; ++k) {
                gp[chunk * 10 + static_cast<size_t>(k)] = static_cast<uint8_t>(bits >> (8 * k));
            }
        }
        for (int k = 0; k < 4; ++k) {
            gp[160 + k] = static_cast<uint8_t>(scaleWord >> (8 * k));
        }
    }
}

MSIEMU_WIDE void packEight(const int16_t* __restrict iq, uint8_t* samples) {
    int8_t bytes[1008];
    for (size_t k = 0; k < 1008; ++k) {
        bytes[k] = static_cast<int8_t>(quantise(iq[k], 8, -128, 127));
    }
    std::memcpy(samples, bytes, sizeof bytes);
}

}  // namespace

uint32_t pairsPerBlock(int format) {
    switch (format) {
        case 1:
            return 252;
        case 2:
            return 336;
        case 3:
            return 384;
        case 4:
            return 504;
        default:
            return 0;
    }
}

MSIEMU_WIDE void toInt16(const float* __restrict in, float scale, int16_t* __restrict out,
                         size_t n) {
    // Written as selects the compiler turns into vector min, max and blend; a NaN comes out at
    // full scale instead of reaching the conversion.
    for (size_t k = 0; k < n; ++k) {
        float v = in[k] * scale * 32768.0f;
        v = v < 32767.0f ? v : 32767.0f;
        v = v > -32768.0f ? v : -32768.0f;
        v += v < 0.0f ? -0.5f : 0.5f;
        out[k] = static_cast<int16_t>(static_cast<int>(v));
    }
}

void packBlock(int format, const int16_t* iq, uint32_t counter, uint8_t* block) {
    std::memset(block, 0, 16);
    writeCounter(counter, block);
    uint8_t* samples = block + 16;
    switch (format) {
        case 1:
            packFourteen(iq, samples);
            break;
        case 2:
            packTwelve(iq, samples);
            break;
        case 3:
            std::memset(samples, 0, kBlockBytes - 16);
            packTen(iq, samples);
            break;
        case 4:
            packEight(iq, samples);
            break;
        default:
            std::memset(samples, 0, kBlockBytes - 16);
            break;
    }
}

namespace {

// toInt16 and packFourteen in one loop: the 16-bit values never go through memory.
MSIEMU_WIDE void packFourteenFromFloats(const float* __restrict in, float scale, uint8_t* samples) {
    uint16_t words[504];
    for (size_t k = 0; k < 504; ++k) {
        float v = in[k] * scale * 32768.0f;
        v = v < 32767.0f ? v : 32767.0f;
        v = v > -32768.0f ? v : -32768.0f;
        v += v < 0.0f ? -0.5f : 0.5f;
        const int value = static_cast<int16_t>(static_cast<int>(v));
        words[k] = static_cast<uint16_t>(quantise(value, 2, -8192, 8191) & 0x3FFF);
    }
    storeWords(words, 504, samples);
}

}  // namespace

void packBlockFromFloats(int format, const float* in, float scale, uint32_t counter,
                         int16_t* scratch, uint8_t* block) {
    if (format != 1) {
        toInt16(in, scale, scratch, 2 * static_cast<size_t>(pairsPerBlock(format)));
        packBlock(format, scratch, counter, block);
        return;
    }
    std::memset(block, 0, 16);
    writeCounter(counter, block);
    packFourteenFromFloats(in, scale, block + 16);
}

void zeroBlock(uint32_t counter, uint8_t* block) {
    std::memset(block, 0, kBlockBytes);
    writeCounter(counter, block);
}

}  // namespace msiemu::packing

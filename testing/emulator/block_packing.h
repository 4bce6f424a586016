// SPDX-License-Identifier: MIT
// The bridge's 1024-byte stream blocks: a 32-bit sample counter, twelve spare header bytes, then
// the samples in one of four formats (1: 14-bit words, 2: 12-bit pairs in three bytes, 3: 10-bit
// values with a scale code per eight, 4: 8-bit bytes). Internal to the emulator.
#pragma once

#include <cstddef>
#include <cstdint>

namespace msiemu::packing {

constexpr size_t kBlockBytes = 1024;

// I/Q pairs one block carries in the format, 0 for an unknown format.
uint32_t pairsPerBlock(int format);

// Full scale 1.0 times `scale` to signed 16-bit, rounded half away from zero and clamped; n values.
void toInt16(const float* in, float scale, int16_t* out, size_t n);

// Writes one whole block of the format: the counter, then 2 x pairsPerBlock(format) values of
// iq (I, Q, I, Q ...) rounded to the format's step. Bytes the format leaves unused are zero.
void packBlock(int format, const int16_t* iq, uint32_t counter, uint8_t* block);

// toInt16(in, scale) then packBlock, in one pass where the format allows: the same block.
// scratch has room for the block's 16-bit values.
void packBlockFromFloats(int format, const float* in, float scale, uint32_t counter,
                         int16_t* scratch, uint8_t* block);

// A block with nothing in it: the counter and zeros (zero in every format, scale codes included).
void zeroBlock(uint32_t counter, uint8_t* block);

}  // namespace msiemu::packing

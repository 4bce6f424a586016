// SPDX-License-Identifier: MIT
#include "core/station/ima_adpcm.h"

namespace {

// Decodes one audio payload by reading its little-endian header, checking sizes, then running each
// 4-bit code through a fresh ImaAdpcm state. Because the header carries predictor and index,
// payloads decode independently; only the last output sample is carried over, to join interpolated
// 16 kHz audio.
uint32_t u32(const uint8_t* p) {
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t u16(const uint8_t* p) {
    return static_cast<uint16_t>(p[0] | p[1] << 8);
}

}  // namespace

bool RemoteAudioDecoder::decode(std::span<const uint8_t> payload, float gain,
                                std::vector<float>& out) {
    out.clear();
    if (payload.size() < 12) {
        return false;
    }
    const uint8_t* p = payload.data();
    const uint32_t rate = u32(p);
    const size_t n = u16(p + 4);
    // An odd count still takes a whole last byte: 3 codes need 2 bytes, so 14 in all.
    if (payload.size() < 12 + (n + 1) / 2 || (rate != 48'000 && rate != 16'000)) {
        return false;
    }
    ImaAdpcm state;
    state.predictor = static_cast<int16_t>(u16(p + 6));
    // The step table has 89 entries; a larger index from the payload would read past it.
    state.index = p[8] > 88 ? 88 : p[8];
    const uint8_t* codes = p + 12;
    constexpr float kScale = 1.0f / 32768.0f;
    if (rate == 48'000) {
        out.resize(n);
        float* dst = out.data();
        for (size_t j = 0; j < n; ++j) {
            const uint8_t byte = codes[j >> 1];
            const uint8_t code = (j & 1) ? byte >> 4 : byte & 15;
            dst[j] = static_cast<float>(state.decode(code)) * kScale * gain;
        }
    } else {
        out.resize(3 * n);
        float* dst = out.data();
        float previous = m_last;
        for (size_t j = 0; j < n; ++j) {
            const uint8_t byte = codes[j >> 1];
            const uint8_t code = (j & 1) ? byte >> 4 : byte & 15;
            const float sample = static_cast<float>(state.decode(code)) * kScale * gain;
            const float d = sample - previous;
            // Each input sample becomes three: from 0.0 to 0.3 gives 0.1, 0.2, 0.3.
            dst[3 * j] = previous + d / 3.0f;
            dst[3 * j + 1] = previous + (d + d) / 3.0f;
            dst[3 * j + 2] = sample;
            previous = sample;
        }
    }
    // Kept at either rate, gain included; an empty payload leaves the earlier sample.
    if (n > 0) {
        m_last = out.back();
    }
    return true;
}

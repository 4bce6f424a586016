// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// The IMA ADPCM decoder (Interactive Multimedia Association, 1992) with its standard step and
// index tables. Each 4-bit code moves the predictor by a fraction of the current step; the
// predictor is held within 16 bits and the step index within 0...88, so any code sequence
// decodes without overflow.
struct ImaAdpcm {
    int predictor = 0;  // -32768...32767
    int index = 0;      // 0...88

    // Decodes one code (its low four bits) and returns the new predictor.
    int decode(uint8_t code) {
        const int step = kStep[index];
        int diff = step >> 3;
        if (code & 4) {
            diff += step;
        }
        if (code & 2) {
            diff += step >> 1;
        }
        if (code & 1) {
            diff += step >> 2;
        }
        if (code & 8) {
            predictor = predictor - diff < -32768 ? -32768 : predictor - diff;
        } else {
            predictor = predictor + diff > 32767 ? 32767 : predictor + diff;
        }
        index += kIndex[code & 15];
        index = index < 0 ? 0 : (index > 88 ? 88 : index);
        return predictor;
    }

    static constexpr int kStep[89] = {
        7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,   21,    23,
        25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,   73,    80,
        88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,  253,   279,
        307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,  876,   963,
        1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749, 3024,  3327,
        3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493, 10442, 11487,
        12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
    static constexpr int kIndex[16] = {-1, -1, -1, -1, 2, 4, 6, 8, -1, -1, -1, -1, 2, 4, 6, 8};
};

// One audio payload of the live stream decoded to 48 kHz float samples.
class RemoteAudioDecoder {
public:
    // Decodes `payload` (rate u32, count u16, predictor s16, index u8, 3 spare bytes, then the
    // codes two to a byte, low nibble first) into `out` (replaced), each sample the predictor
    // x 2^-15 x gain. 16 kHz audio is raised to 48 kHz by linear interpolation from the previous
    // frame's last sample. Returns false, leaving `out` empty, for a payload too short for its
    // header or codes, or with a rate other than 48,000 or 16,000.
    bool decode(std::span<const uint8_t> payload, float gain, std::vector<float>& out);

    float lastSample() const { return m_last; }
    void setLastSample(float value) { m_last = value; }

private:
    float m_last = 0.0f;
};

// SPDX-License-Identifier: MIT
#pragma once
// A WAV clip for the station's fake recordings.

#include <cmath>
#include <cstdint>
#include <string>

namespace stationtest {

// `tenths` tenths of a second of a 440 Hz tone, 16-bit mono at 16 kHz.
inline std::string toneWav(int tenths = 4) {
    const int rate = 16000;
    const int samples = rate * tenths / 10;
    std::string data;
    for (int i = 0; i < samples; ++i) {
        const auto v = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * i / rate));
        data.push_back(char(v & 0xff));
        data.push_back(char((v >> 8) & 0xff));
    }
    auto le32 = [](uint32_t v) {
        return std::string{char(v), char(v >> 8), char(v >> 16), char(v >> 24)};
    };
    auto le16 = [](uint16_t v) { return std::string{char(v), char(v >> 8)}; };
    return "RIFF" + le32(uint32_t(36 + data.size())) + "WAVEfmt " + le32(16) + le16(1) + le16(1)
           + le32(rate) + le32(rate * 2) + le16(2) + le16(16) + "data" + le32(uint32_t(data.size()))
           + data;
}

}  // namespace stationtest

// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <QString>

// The four encodings of stored I/Q pairs. The raw values are the SigMF datatype names; a pair is
// always stored I first, then Q, with no gaps between pairs.
enum class IQFormat {
    ci16,  // "ci16_le": signed 16-bit little-endian, x * 2^-15
    cf32,  // "cf32_le": 32-bit IEEE float little-endian, copied
    cu8,   // "cu8": unsigned 8-bit, (x - 127.5) * 2^-7
    ci8,   // "ci8": signed 8-bit, x * 2^-7
};

// "ci16_le", "cf32_le", "cu8", "ci8".
const char* iqFormatRawCString(IQFormat format);
QString iqFormatRawValue(IQFormat format);

// Exactly one of the four raw values, case-sensitively; anything else ("ci16", "CU8") gives none.
std::optional<IQFormat> iqFormatFromRawValue(std::string_view raw);

// 4, 8, 2, 2 bytes per stored pair.
int iqFormatBytesPerPair(IQFormat format);

// Converts `pairs` stored pairs at `src` (no alignment needed, at least pairs * bytesPerPair
// bytes) into 2 * pairs interleaved I, Q floats at `dst`. Never allocates; safe on any thread.
// A float file's NaN and infinite samples become 0 so that they never reach the signal chain.
void iqFormatDecode(IQFormat format, const void* src, std::size_t pairs, float* dst);

// An I/Q file ready to be replayed. `url` is the local path of the file holding the samples
// (for SigMF the ".sigmf-data" file). Values are stored unchecked.
struct IQSource {
    QString url;
    IQFormat format = IQFormat::ci16;
    std::uint64_t dataOffset = 0;  // bytes before the first pair
    double sampleRate = 0;         // pairs per second
    double center = 0;             // Hz
    bool frequencyKnown = true;    // false when `center` is the 100 MHz default

    // Whole pairs after the data offset, from the file's size at the moment of the call (a size
    // declared inside the file is never consulted). 0 when the file is missing or not larger
    // than the offset.
    std::uint64_t pairs() const;
    // Seconds: pairs / sampleRate.
    double duration() const;
    // The rate the file is replayed at: see playbackRateFor().
    std::optional<double> playbackRate() const { return playbackRateFor(sampleRate); }

    // None outside 100 kHz..12 MHz (inclusive) or for NaN; otherwise the nearest multiple of
    // 480 kHz when it lies within 1 Hz of `rate`, else the next multiple of 480 kHz above it.
    // The demodulator decimates by whole factors down to 480 kHz, hence that grid.
    static std::optional<double> playbackRateFor(double rate);

    bool operator==(const IQSource&) const = default;
};

// A width in Hz as short text: "%.2g MHz" of the MHz from 1 MHz up, otherwise "%.0f kHz";
// "." as the decimal point under every locale, with C's rounding of the binary value.
QString formatSpan(double widthHz);

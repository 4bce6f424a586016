// SPDX-License-Identifier: MIT
#include "core/library/iq_format.h"

#include <cmath>
#include <cstring>

#include <QFile>
#include <sys/stat.h>

#include "core/common/number_text.h"

namespace {

// Both scales are powers of two, so the multiplication is exact: -32768 becomes -1.0 and 32767
// becomes just under 1.0.
constexpr float kScale16 = 1.0f / 32768.0f;  // 2^-15
constexpr float kScale8 = 1.0f / 128.0f;     // 2^-7

}  // namespace

const char* iqFormatRawCString(IQFormat format) {
    switch (format) {
        case IQFormat::ci16:
            return "ci16_le";
        case IQFormat::cf32:
            return "cf32_le";
        case IQFormat::cu8:
            return "cu8";
        case IQFormat::ci8:
            return "ci8";
    }
    // Reached only by a value outside the enumerators. The fallback agrees with the 4 bytes in
    // iqFormatBytesPerPair().
    return "ci16_le";
}

QString iqFormatRawValue(IQFormat format) {
    return QString::fromLatin1(iqFormatRawCString(format));
}

// Compares against iqFormatRawCString(), so both directions share one spelling. A new format must
// also join this list, or its name is never recognised.
std::optional<IQFormat> iqFormatFromRawValue(std::string_view raw) {
    for (IQFormat f : {IQFormat::ci16, IQFormat::cf32, IQFormat::cu8, IQFormat::ci8}) {
        if (raw == iqFormatRawCString(f)) {
            return f;
        }
    }
    return std::nullopt;
}

int iqFormatBytesPerPair(IQFormat format) {
    switch (format) {
        case IQFormat::ci16:
            return 4;
        case IQFormat::cf32:
            return 8;
        case IQFormat::cu8:
        case IQFormat::ci8:
            return 2;
    }
    return 4;
}

// `src` and `dst` must not overlap, as __restrict promises the compiler. `dst` needs room for 2 *
// pairs floats.
void iqFormatDecode(IQFormat format, const void* src, std::size_t pairs, float* dst) {
    const auto* __restrict in = static_cast<const unsigned char*>(src);
    float* __restrict out = dst;
    const std::size_t n = 2 * pairs;
    switch (format) {
        case IQFormat::ci16:
            for (std::size_t i = 0; i < n; ++i) {
                // Built byte by byte, so neither the host's byte order nor alignment matters:
                // bytes 00 80 give 0x8000, which is -32768 and decodes to -1.0.
                const auto v = static_cast<std::int16_t>(
                    static_cast<std::uint16_t>(in[2 * i] | (in[2 * i + 1] << 8)));
                out[i] = static_cast<float>(v) * kScale16;
            }
            break;
        case IQFormat::cf32:
            for (std::size_t i = 0; i < n; ++i) {
                const std::uint32_t bits =
                    std::uint32_t(in[4 * i]) | std::uint32_t(in[4 * i + 1]) << 8
                    | std::uint32_t(in[4 * i + 2]) << 16 | std::uint32_t(in[4 * i + 3]) << 24;
                float v;
                std::memcpy(&v, &bits, sizeof v);
                out[i] = std::isfinite(v) ? v : 0.0f;
            }
            break;
        case IQFormat::cu8:
            for (std::size_t i = 0; i < n; ++i) {
                // The midpoint lies between two codes, so 0 and 255 give -0.99609375 and
                // +0.99609375, and no byte decodes to exactly 0.
                out[i] = (static_cast<float>(in[i]) - 127.5f) * kScale8;
            }
            break;
        case IQFormat::ci8:
            for (std::size_t i = 0; i < n; ++i) {
                out[i] = static_cast<float>(static_cast<std::int8_t>(in[i])) * kScale8;
            }
            break;
    }
}

std::uint64_t IQSource::pairs() const {
    struct stat st {};
    const QByteArray path = QFile::encodeName(url);
    if (path.isEmpty() || ::stat(path.constData(), &st) != 0 || !S_ISREG(st.st_mode)) {
        return 0;
    }
    const auto size = static_cast<std::uint64_t>(st.st_size);
    // Checked before the subtraction, which is unsigned and would wrap to a huge count.
    if (size <= dataOffset) {
        return 0;
    }
    // The division drops a partial pair at the end: 1003 bytes of ci16 count as 250 pairs.
    return (size - dataOffset) / static_cast<std::uint64_t>(iqFormatBytesPerPair(format));
}

double IQSource::duration() const {
    return static_cast<double>(pairs()) / sampleRate;
}

std::optional<double> IQSource::playbackRateFor(double rate) {
    // The comparisons are written so that NaN fails them.
    if (!(rate >= 100'000.0 && rate <= 12'000'000.0)) {
        return std::nullopt;
    }
    constexpr double kGrid = 480'000.0;
    const double k = rate / kGrid;
    const double nearest = std::round(k) * kGrid;
    // Absorbs small errors in a stated rate: 480000.5 stays at 480000, where the ceil below would
    // double it to 960000.
    if (std::fabs(nearest - rate) < 1.0) {
        return nearest;
    }
    // Rounds up, never down: 2048000 gives k of about 4.27 and so 2400000, and 100000 gives
    // 480000.
    return std::ceil(k) * kGrid;
}

QString formatSpan(double widthHz) {
    // A NaN width fails the comparison and takes the kHz branch, as printf's callers always had.
    if (widthHz >= 1'000'000.0) {
        return formatGeneral(widthHz / 1'000'000.0, 2) + QStringLiteral(" MHz");
    }
    // Just below the limit the rounding shows: 999999 Hz reads "1000 kHz", not "1 MHz".
    return formatFixed(widthHz / 1000.0, 0) + QStringLiteral(" kHz");
}

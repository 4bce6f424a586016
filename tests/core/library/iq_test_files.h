// SPDX-License-Identifier: MIT
// Builders for the small I/Q files the library and engine tests read: SigMF pairs, WAV/RF64
// chunk lists and raw files with sidecars, all written from the same reference signal.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>

#include "core/library/iq_format.h"

namespace iqtest {

inline void writeFile(const QString& path, const QByteArray& bytes) {
    // A fresh file rather than a truncated one: ext4 flushes a truncated-and-rewritten file to
    // disk on close, which makes thousands of rewrites crawl on a busy machine.
    QFile::remove(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        throw std::runtime_error("cannot write " + path.toStdString());
    }
    file.write(bytes);
}

inline QByteArray readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

inline void putU16(QByteArray& b, std::uint16_t v) {
    b.append(char(v & 0xFF));
    b.append(char(v >> 8));
}

inline void putU32(QByteArray& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        b.append(char((v >> (8 * i)) & 0xFF));
    }
}

// A tone at a quarter of the rate with amplitude 0.7: every pair differs from its neighbours,
// so a wrong offset, a swapped I/Q or a wrong scale shows.
inline std::vector<float> referenceSignal(std::size_t pairs) {
    std::vector<float> iq(2 * pairs);
    for (std::size_t n = 0; n < pairs; ++n) {
        const double phase = 0.5 * M_PI * double(n) + 0.3;
        iq[2 * n] = float(0.7 * std::cos(phase));
        iq[2 * n + 1] = float(0.7 * std::sin(phase));
    }
    return iq;
}

// The floats encoded in `format`, rounded to the nearest stored value.
inline QByteArray encode(IQFormat format, const std::vector<float>& iq) {
    QByteArray out;
    for (float x : iq) {
        switch (format) {
            case IQFormat::ci16: {
                const long v = std::lround(std::clamp(x * 32768.0f, -32768.0f, 32767.0f));
                putU16(out, static_cast<std::uint16_t>(static_cast<std::int16_t>(v)));
                break;
            }
            case IQFormat::cf32: {
                std::uint32_t bits;
                std::memcpy(&bits, &x, 4);
                putU32(out, bits);
                break;
            }
            case IQFormat::cu8:
                out.append(char(static_cast<std::uint8_t>(
                    std::clamp(std::lround(x * 128.0f + 127.5f), 0L, 255L))));
                break;
            case IQFormat::ci8:
                out.append(char(
                    static_cast<std::int8_t>(std::clamp(std::lround(x * 128.0f), -128L, 127L))));
                break;
        }
    }
    return out;
}

// Largest decoding error of one stored sample in `format`: half a quantisation step.
inline float quantum(IQFormat format) {
    switch (format) {
        case IQFormat::ci16:
            return 0.5f / 32768.0f;
        case IQFormat::cf32:
            return 0.0f;
        case IQFormat::cu8:
        case IQFormat::ci8:
            return 0.5f / 128.0f;
    }
    return 0;
}

// All pairs of a source as floats, read the way the replay reads them.
inline std::vector<float> readSamples(const IQSource& source) {
    const QByteArray bytes = readFile(source.url);
    const std::uint64_t pairs = source.pairs();
    std::vector<float> iq(2 * pairs);
    if (pairs > 0) {
        iqFormatDecode(source.format, bytes.constData() + source.dataOffset, pairs, iq.data());
    }
    return iq;
}

inline QByteArray chunk(const char id[4], const QByteArray& body, std::uint32_t declared = 0,
                        bool useDeclared = false) {
    QByteArray c(id, 4);
    putU32(c, useDeclared ? declared : std::uint32_t(body.size()));
    c.append(body);
    if (body.size() % 2 != 0) {
        c.append('\0');  // pad byte after an odd-sized body
    }
    return c;
}

inline QByteArray fmtBody(std::uint16_t tag, std::uint16_t channels, std::uint32_t rate,
                          std::uint16_t bits, int extraBytes = 0) {
    QByteArray b;
    putU16(b, tag);
    putU16(b, channels);
    putU32(b, rate);
    putU32(b, rate * channels * bits / 8);
    putU16(b, std::uint16_t(channels * bits / 8));
    putU16(b, bits);
    b.append(QByteArray(extraBytes, '\0'));
    return b;
}

inline QByteArray auxiBody(std::uint32_t centerHz) {
    QByteArray b(32, '\0');  // SYSTEMTIME start and stop, not read
    putU32(b, centerHz);
    return b;
}

inline QByteArray riff(const char magic[4], const QByteArray& chunks) {
    QByteArray f(magic, 4);
    putU32(f, std::memcmp(magic, "RF64", 4) == 0 ? 0xFFFFFFFFu : std::uint32_t(4 + chunks.size()));
    f.append("WAVE", 4);
    f.append(chunks);
    return f;
}

}  // namespace iqtest

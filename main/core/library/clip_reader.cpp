// SPDX-License-Identifier: MIT
#include "core/library/clip_reader.h"

#include <algorithm>
#include <cstring>

namespace {

// Opens a WAV file by walking its chunks, then converts the first channel to floats through a
// reusable buffer of limited size. open() settles the encoding, frame size, data offset and frame
// count, or returns null with a message; read() relies on those values without checking them
// again. Each read seeks to its own offset, so calls may come in any order, but they share the
// file position and the buffer.
constexpr std::uint16_t kFormatPcm = 1;
constexpr std::uint16_t kFormatFloat = 3;
constexpr std::uint16_t kFormatExtensible = 0xFFFE;
// The fmt chunk of WAVE_FORMAT_EXTENSIBLE names its real format in the first two bytes of the
// sub-format GUID, at offset 24.
constexpr std::uint64_t kSubFormatOffset = 24;
// Stops a file made of millions of tiny chunks from keeping the reader busy.
constexpr int kMaxChunks = 4096;
// Frames per file read: 64 KiB for a mono 16-bit clip.
constexpr std::size_t kWindowFrames = 32'768;

std::uint16_t le16(const unsigned char* p) {
    return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}

// Each byte is widened to unsigned before its shift, since a top byte of 0x80 or more shifted by
// 24 would not fit a signed int.
std::uint32_t le32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8)
           | (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// A short read counts as a failure, so callers go on only with a completely filled buffer.
bool readAt(QFile& file, std::uint64_t offset, unsigned char* out, qint64 bytes) {
    return file.seek(static_cast<qint64>(offset))
           && file.read(reinterpret_cast<char*>(out), bytes) == bytes;
}

QString unreadable(const QString& why) {
    return QStringLiteral("The recording can't be read: ") + why;
}

}  // namespace

std::unique_ptr<ClipReader> ClipReader::open(const QString& path, QString* error) {
    auto fail = [&](const QString& why) -> std::unique_ptr<ClipReader> {
        if (error) {
            *error = unreadable(why);
        }
        return nullptr;
    };
    // Owned from the start, so each early return below also closes the file.
    std::unique_ptr<ClipReader> reader(new ClipReader(path));
    QFile& file = reader->m_file;
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("the file can't be opened (") + file.errorString()
                    + QLatin1Char(')'));
    }
    const std::uint64_t size = static_cast<std::uint64_t>(std::max<qint64>(file.size(), 0));
    unsigned char riff[12];
    if (size < 12 || !readAt(file, 0, riff, 12) || std::memcmp(riff, "RIFF", 4) != 0
        || std::memcmp(riff + 8, "WAVE", 4) != 0) {
        return fail(QStringLiteral("it is not a WAV file"));
    }

    bool haveFormat = false;
    bool haveData = false;
    std::uint16_t format = 0;
    std::uint16_t channels = 0;
    std::uint32_t rate = 0;
    std::uint16_t bits = 0;
    std::uint64_t dataOffset = 0;
    std::uint64_t dataBytes = 0;
    std::uint64_t at = 12;
    // The loop goes on only while a whole 8-byte chunk header still fits in the file.
    for (int n = 0; n < kMaxChunks && at + 8 <= size; ++n) {
        unsigned char head[8];
        if (!readAt(file, at, head, 8)) {
            break;
        }
        const std::uint64_t body = at + 8;
        const std::uint64_t declared = le32(head + 4);
        if (std::memcmp(head, "fmt ", 4) == 0) {
            // The fields read below end at byte 16, so a shorter chunk cannot hold them.
            if (declared < 16 || body + declared > size) {
                return fail(QStringLiteral("its format chunk is damaged"));
            }
            unsigned char fmt[26] = {};
            // Reads no further than the sub-format needs: a chunk of 40 bytes yields 26, one of 18
            // yields 18 and leaves the rest zero.
            const qint64 wanted = static_cast<qint64>(std::min<std::uint64_t>(declared, 26));
            if (!readAt(file, body, fmt, wanted)) {
                return fail(QStringLiteral("its format chunk is damaged"));
            }
            format = le16(fmt);
            channels = le16(fmt + 2);
            rate = le32(fmt + 4);
            bits = le16(fmt + 14);
            if (format == kFormatExtensible) {
                // Without this check the sub-format would be taken from the zero fill of a chunk
                // that is too short.
                if (declared < kSubFormatOffset + 2) {
                    return fail(QStringLiteral("its format chunk is damaged"));
                }
                format = le16(fmt + kSubFormatOffset);
            }
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            haveData = true;
            dataOffset = body;
            if (declared == 0 || body + declared > size) {
                // Never closed (a crash) or cut short: everything to the end of the file.
                dataBytes = size - body;
                // The data now reaches the end of the file, so no chunk can follow; a format chunk
                // must already have been seen.
                break;
            }
            dataBytes = declared;
        }
        // The two chunks may come in either order, and the walk stops once both are known.
        if (haveFormat && haveData) {
            break;
        }
        // A 5-byte chunk at offset 36 has its body at 44, so the next header is at 50.
        at = body + declared + (declared & 1);  // chunks are padded to an even size
    }
    if (!haveFormat) {
        return fail(QStringLiteral("it has no format chunk"));
    }
    if (!haveData) {
        return fail(QStringLiteral("it has no audio data"));
    }
    if (format == kFormatPcm && bits == 16) {
        reader->m_encoding = Encoding::pcm16;
    } else if (format == kFormatFloat && bits == 32) {
        reader->m_encoding = Encoding::float32;
    } else {
        return fail(QStringLiteral("only 16-bit and 32-bit float samples are supported"));
    }
    if (channels == 0 || rate == 0) {
        return fail(QStringLiteral("it has no channels or no sample rate"));
    }
    reader->m_channels = channels;
    reader->m_sampleRate = rate;
    // Two 16-bit channels make 4 bytes. The checks above keep this from being zero, which the
    // division below depends on; that division also drops a partial last frame, so 10 bytes hold 2
    // such frames.
    reader->m_bytesPerFrame = static_cast<std::uint32_t>(channels) * (bits / 8);
    reader->m_dataOffset = dataOffset;
    reader->m_frames = dataBytes / reader->m_bytesPerFrame;
    return reader;
}

std::size_t ClipReader::read(std::uint64_t first, std::size_t count, float* out) {
    if (first >= m_frames) {
        return 0;
    }
    // The subtraction cannot wrap, because first is already known to be below m_frames.
    count = static_cast<std::size_t>(std::min<std::uint64_t>(count, m_frames - first));
    std::size_t done = 0;
    while (done < count) {
        const std::size_t window = std::min(count - done, kWindowFrames);
        const std::size_t bytes = window * m_bytesPerFrame;
        // The buffer only grows, so later reads of the same size or smaller allocate nothing.
        if (m_scratchBytes < bytes) {
            m_scratch = std::make_unique<char[]>(bytes);
            m_scratchBytes = bytes;
        }
        const std::uint64_t offset = m_dataOffset + (first + done) * m_bytesPerFrame;
        if (!m_file.seek(static_cast<qint64>(offset))) {
            break;
        }
        const qint64 got = m_file.read(m_scratch.get(), static_cast<qint64>(bytes));
        // A read error (-1) counts as zero frames, and a frame that arrived only in part is left
        // out.
        const std::size_t frames = got > 0 ? static_cast<std::size_t>(got) / m_bytesPerFrame : 0;
        const char* p = m_scratch.get();
        float* dst = out + done;
        if (m_encoding == Encoding::pcm16) {
            // Stepping by the whole frame skips the other channels.
            for (std::size_t i = 0; i < frames; ++i, p += m_bytesPerFrame) {
                std::int16_t v;
                std::memcpy(&v, p, 2);
                // Maps -32768 to exactly -1.0 and 32767 to just under 1.0.
                dst[i] = static_cast<float>(v) * (1.0f / 32768.0f);
            }
        } else {
            for (std::size_t i = 0; i < frames; ++i, p += m_bytesPerFrame) {
                std::memcpy(&dst[i], p, 4);
            }
        }
        done += frames;
        if (frames < window) {
            break;  // the file shrank under us
        }
    }
    return done;
}

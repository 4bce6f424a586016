// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include <QFile>
#include <QString>

// Reads audio clips a window at a time: WAV files of 16-bit PCM or 32-bit float samples, any
// number of channels (only the first is read) at any rate. Offsets are 64-bit throughout, so a
// chunk size near 4 GiB cannot wrap past the end of the file. A data chunk whose size is 0 or
// runs past the end of the file (a clip whose writer never got to close it) is read as the whole
// frames that are present. Use each reader from one thread at a time.
class ClipReader {
public:
    enum class Encoding { pcm16, float32 };

    // Checks the header; none with a readable reason in `error` when the file is missing, is no
    // WAV file, or holds samples of another kind.
    static std::unique_ptr<ClipReader> open(const QString& path, QString* error = nullptr);

    double sampleRate() const { return m_sampleRate; }
    int channels() const { return m_channels; }
    Encoding encoding() const { return m_encoding; }
    // Whole frames in the data chunk as found when the file was opened.
    std::uint64_t frames() const { return m_frames; }

    // Reads up to `count` frames from frame `first` on into `out` (first channel, full scale
    // +-1; float samples are copied as stored, NaN included). Returns the number of frames
    // read: fewer at the end of the data, or when the file has shrunk since it was opened.
    std::size_t read(std::uint64_t first, std::size_t count, float* out);

private:
    explicit ClipReader(const QString& path) : m_file(path) {}

    QFile m_file;
    double m_sampleRate = 0;
    int m_channels = 0;
    Encoding m_encoding = Encoding::pcm16;
    std::uint64_t m_dataOffset = 0;
    std::uint64_t m_frames = 0;
    std::uint32_t m_bytesPerFrame = 0;
    std::unique_ptr<char[]> m_scratch;
    std::size_t m_scratchBytes = 0;
};

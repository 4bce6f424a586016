// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QFile>
#include <QString>

// Writes a 16-bit mono PCM WAV file (an audio clip). The 44-byte header is written with 0
// frames when the file is created and rewritten with the final count on close(). Used by one
// thread at a time.
//
// The header's 32-bit sizes bound a file: frames * 2 + 36 must stay below 2^32 (about 12.4 hours
// at 48 kHz). write() never passes that limit (or a lower one given at creation); it writes what
// fits and reports how much, and the caller starts a new file for the rest.
//
// The file is created exclusively: an existing file is never opened, let alone emptied. Only
// samples that reached the file are counted in the header; after a failed or short write (a full
// disk) the next write starts again right after the last whole sample, so the header always
// describes the file.
class WAVWriter {
public:
    static constexpr std::uint32_t kMaxFrames = 2'147'483'629;  // (2^32 - 37) / 2
    static constexpr qint64 kHeaderBytes = 44;

    // Creates a new file and writes the header; nullptr when the file already exists or cannot
    // be created, or the header cannot be written (then nothing is left behind).
    static std::unique_ptr<WAVWriter> create(const QString& path, int sampleRate,
                                             std::uint32_t maxFrames = kMaxFrames);
    ~WAVWriter();  // closes the file if close() was not called
    WAVWriter(const WAVWriter&) = delete;
    WAVWriter& operator=(const WAVWriter&) = delete;

    // Appends up to `count` samples, converted as toPcm16 does; returns how many were taken
    // (fewer only when the file is full). A write error is not reported, but samples that did
    // not reach the file are not counted in frames().
    std::size_t write(const float* samples, std::size_t count);
    std::size_t write(const std::vector<float>& samples) {
        return write(samples.data(), samples.size());
    }
    // Room left before the size limit (counted in samples that reached the file).
    std::uint32_t framesLeft() const { return m_maxFrames - m_frames; }

    // Rewrites the header with the final frame count and closes the file; errors are ignored.
    // Further calls do nothing.
    void close();

    int sampleRate() const { return m_sampleRate; }
    std::uint32_t frames() const { return m_frames; }
    QString path() const { return m_file.fileName(); }

private:
    WAVWriter(const QString& path, int sampleRate, std::uint32_t maxFrames);
    bool writeHeader();

    QFile m_file;
    int m_sampleRate;
    std::uint32_t m_frames = 0;
    std::uint32_t m_maxFrames;
    std::vector<std::int16_t> m_scratch;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QString>

#include "core/common/unique_fd.h"
#include "core/library/file_syncer.h"

// Writes a 16-bit mono PCM WAV file (an audio clip). The 44-byte header is written with 0
// frames when the file is created, rewritten with the count so far after every second of audio,
// and with the final count on close(). Each rewrite also asks FileSyncer to flush the file to the
// disk, so a clip cut off by a crash, a kill or a power cut reads correctly up to at most about a
// second before its end, and the thread that writes never waits for the disk. While the writer
// has the file open it holds an exclusive flock() on it: the library's start-up scan leaves a
// locked file alone, since it is being recorded. Used by one thread at a time.
//
// The header's 32-bit sizes bound a file: frames * 2 + 36 must stay below 2^32 (about 12.4 hours
// at 48 kHz). write() never passes that limit (or a lower one given at creation); it writes what
// fits and reports how much, and the caller starts a new file for the rest.
//
// The file is created exclusively: an existing file is never opened, let alone emptied. Only
// samples that reached the file are counted in the header; after a failed or short write (a full
// disk) the next write starts again right after the last whole sample, so the header always
// describes the file, and error() tells why the write failed.
class WAVWriter {
public:
    static constexpr std::uint32_t kMaxFrames = 2'147'483'629;  // (2^32 - 37) / 2
    static constexpr qint64 kHeaderBytes = 44;

    // The header of a clip holding `frames` samples at `sampleRate`.
    static std::array<std::uint8_t, 44> header(std::uint32_t frames, int sampleRate);

    // Creates a new file and writes the header; nullptr when the file already exists or cannot
    // be created, or the header cannot be written (then nothing is left behind, and `error`, when
    // given, gets the system's error number: EEXIST for a name that is taken).
    static std::unique_ptr<WAVWriter> create(const QString& path, int sampleRate,
                                             std::uint32_t maxFrames = kMaxFrames,
                                             int* error = nullptr);
    ~WAVWriter();  // closes the file if close() was not called
    WAVWriter(const WAVWriter&) = delete;
    WAVWriter& operator=(const WAVWriter&) = delete;

    // Appends up to `count` samples, converted as toPcm16 does; returns how many were taken
    // (fewer only when the file is full). Samples that did not reach the file are taken but not
    // counted in frames(), and error() says why.
    std::size_t write(const float* samples, std::size_t count);
    std::size_t write(const std::vector<float>& samples) {
        return write(samples.data(), samples.size());
    }
    // Room left before the size limit (counted in samples that reached the file).
    std::uint32_t framesLeft() const { return m_maxFrames - m_frames; }
    // The system's error number of the first write that did not reach the file (ENOSPC: the disk
    // is full); 0 while every one did.
    int error() const { return m_error; }

    // Rewrites the header with the final frame count, asks for a flush and closes the file;
    // errors are ignored. Further calls do nothing.
    void close();

    int sampleRate() const { return m_sampleRate; }
    std::uint32_t frames() const { return m_frames; }
    QString path() const { return m_path; }

private:
    WAVWriter(const QString& path, int sampleRate, std::uint32_t maxFrames);
    // Writes the header telling the frames written so far over the start of the file.
    bool writeHeader();
    // Makes the header tell the frames written so far and asks for a flush.
    void checkpoint();

    QString m_path;
    UniqueFd m_fd;
    int m_sampleRate;
    int m_error = 0;
    std::uint32_t m_frames = 0;
    std::uint32_t m_maxFrames;
    std::uint32_t m_checkpointFrames = 0;  // frames the header told at the last checkpoint
    std::shared_ptr<FileSyncer::Ticket> m_sync;
    std::vector<std::int16_t> m_scratch;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QString>

#include "core/common/unique_fd.h"
#include "core/library/file_syncer.h"

// Writes a band recording's samples: interleaved I, Q pairs of signed 16-bit little-endian
// integers (SigMF "ci16_le"), no header. The SigMF metadata beside it is written when the file
// is created and, if that failed, once more when it is closed with samples in it (a failure
// then is reported to StoreProblems; the first one is not, as it is tried again). After every
// second of signal (at the rate given) and on close the writer asks FileSyncer to flush the file to
// the disk, so a power cut loses at most about a second; the thread that writes never waits for the
// disk. While the file is open the writer holds an exclusive flock() on it, which tells the
// library's start-up scan that it is being recorded. Used by one thread at a time.
//
// The data file is created exclusively: an existing file is never opened, let alone emptied.
// After a failed or short write (a full disk) the next write starts again right after the last
// whole pair, so I and Q never trade places in the rest of the file; error() tells why it failed.
class IQWriter {
public:
    // Creates a new data file, then writes its ".sigmf-meta" with the rate (S/s), the centre (Hz)
    // and the start time. nullptr when the data file already exists or cannot be created (then
    // `error`, when given, gets the system's error number); a metadata failure does not stop the
    // recording.
    static std::unique_ptr<IQWriter> create(const QString& path, double sampleRate, double center,
                                            const QDateTime& started = QDateTime::currentDateTime(),
                                            int* error = nullptr);
    ~IQWriter();
    IQWriter(const IQWriter&) = delete;
    IQWriter& operator=(const IQWriter&) = delete;

    // Converts the first `count` floats (I then Q, scaled by 32767 as toPcm16 does) and appends
    // count * 2 bytes. Returns how many floats reached the file in whole pairs: count (rounded
    // down to even) unless the write failed.
    std::size_t write(const float* values, std::size_t count);
    std::size_t write(const std::vector<float>& values, std::size_t count) {
        return write(values.data(), std::min(count, values.size()));
    }

    // Asks for a flush and closes the file; errors are ignored. Writes the metadata if it is still
    // owed and the file holds samples. Further calls do nothing.
    void close();

    QString path() const { return m_path; }
    // The system's error number of the first write that did not reach the file (ENOSPC: the disk
    // is full); 0 while every one did.
    int error() const { return m_error; }

private:
    explicit IQWriter(const QString& path) : m_path(path) {}

    QString m_path;
    UniqueFd m_fd;
    int m_error = 0;
    qint64 m_written = 0;  // bytes of whole pairs in the file
    qint64 m_bytesPerSecond = 0;
    qint64 m_flushedAt = 0;  // m_written when a flush was last asked for
    std::shared_ptr<FileSyncer::Ticket> m_sync;
    std::vector<std::int16_t> m_scratch;  // grown to the largest block seen, then reused
    // What the metadata says, kept while its first write failed.
    struct Meta {
        double sampleRate;
        double center;
        QDateTime started;
    };
    std::optional<Meta> m_metaOwed;
};

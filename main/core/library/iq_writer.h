// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include <QDateTime>
#include <QFile>
#include <QString>

// Writes a band recording's samples: interleaved I, Q pairs of signed 16-bit little-endian
// integers (SigMF "ci16_le"), no header. The SigMF metadata beside it is written once, when the
// file is created. Used by one thread at a time.
class IQWriter {
public:
    // Creates (or empties) the data file, then writes its ".sigmf-meta" with the rate (S/s), the
    // centre (Hz) and the start time. nullptr when the data file cannot be created; a metadata
    // failure does not stop the recording.
    static std::unique_ptr<IQWriter> create(
        const QString& path, double sampleRate, double center,
        const QDateTime& started = QDateTime::currentDateTime());
    ~IQWriter();
    IQWriter(const IQWriter&) = delete;
    IQWriter& operator=(const IQWriter&) = delete;

    // Converts the first `count` floats (I then Q, scaled by 32767 as toPcm16 does) and appends
    // count * 2 bytes. Write errors of the file are not reported.
    void write(const float* values, std::size_t count);
    void write(const std::vector<float>& values, std::size_t count) {
        write(values.data(), std::min(count, values.size()));
    }

    // Closes the file; errors are ignored. Further calls do nothing.
    void close();

    QString path() const { return m_file.fileName(); }

private:
    explicit IQWriter(const QString& path) : m_file(path) {}

    QFile m_file;
    std::vector<std::int16_t> m_scratch;  // grown to the largest block seen, then reused
};

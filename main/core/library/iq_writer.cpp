// SPDX-License-Identifier: MIT
#include "core/library/iq_writer.h"

#include <algorithm>
#include <cmath>

#include <sys/file.h>

#include "core/library/pcm16.h"
#include "core/library/sigmf_writer.h"

std::unique_ptr<IQWriter> IQWriter::create(const QString& path, double sampleRate, double center,
                                           const QDateTime& started) {
    std::unique_ptr<IQWriter> writer(new IQWriter(path));
    // Unbuffered: each write then reports what reached the file, not what reached a buffer.
    if (!writer->m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        return nullptr;
    }
    const int fd = writer->m_file.handle();
    ::flock(fd, LOCK_EX | LOCK_NB);  // advisory, for the start-up scan only
    writer->m_sync = FileSyncer::track(fd);
    // A second of pairs; a rate that is no number still gets a flush every 4 MiB.
    constexpr double kPairBytes = 4.0;
    const double perSecond = sampleRate * kPairBytes;
    writer->m_bytesPerSecond = std::isfinite(perSecond) && perSecond >= kPairBytes
                                   ? static_cast<qint64>(std::min(perSecond, 1e12))
                                   : qint64{4} << 20;
    if (!SigMF::writeMeta(path, sampleRate, center, started)) {
        writer->m_metaOwed = Meta{sampleRate, center, started};
    }
    return writer;
}

IQWriter::~IQWriter() {
    close();
}

std::size_t IQWriter::write(const float* values, std::size_t count) {
    if (!m_file.isOpen() || count == 0) {
        return 0;
    }
    if (m_scratch.size() < count) {
        m_scratch.resize(count);
    }
    toPcm16(values, count, m_scratch.data());
    constexpr qint64 kPairBytes = 2 * sizeof(std::int16_t);
    const qint64 wanted = static_cast<qint64>(count * sizeof(std::int16_t));
    const qint64 written = m_file.write(reinterpret_cast<const char*>(m_scratch.data()), wanted);
    const qint64 whole = std::max<qint64>(written, 0) / kPairBytes * kPairBytes;
    m_written += whole;
    if (whole != written) {
        m_file.seek(m_written);  // back to the end of the last whole pair
    }
    if (m_written - m_flushedAt >= m_bytesPerSecond) {
        m_flushedAt = m_written;
        FileSyncer::shared().request(m_sync);
    }
    return static_cast<std::size_t>(whole / static_cast<qint64>(sizeof(std::int16_t)));
}

void IQWriter::close() {
    if (!m_file.isOpen()) {
        return;
    }
    if (m_file.size() != m_written) {
        m_file.resize(m_written);  // a pair cut short by a failed write
    }
    FileSyncer::shared().request(m_sync);
    m_sync.reset();
    m_file.close();
    if (m_metaOwed) {
        SigMF::writeMeta(path(), m_metaOwed->sampleRate, m_metaOwed->center, m_metaOwed->started);
        m_metaOwed.reset();
    }
}

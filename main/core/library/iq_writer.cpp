// SPDX-License-Identifier: MIT
#include "core/library/iq_writer.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/library/pcm16.h"
#include "core/library/recording_failure.h"
#include "core/library/sigmf_writer.h"

std::unique_ptr<IQWriter> IQWriter::create(const QString& path, double sampleRate, double center,
                                           const QDateTime& started, int* error) {
    std::unique_ptr<IQWriter> writer(new IQWriter(path));
    // Exclusive: neither an existing file nor a link in the file's place is ever written through.
    // Plain descriptor writes report what reached the file, and why not all of it did.
    writer->m_fd.reset(
        ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!writer->m_fd.isOpen()) {
        if (error != nullptr) {
            *error = errno;
        }
        return nullptr;
    }
    const int fd = writer->m_fd.get();
    ::flock(fd, LOCK_EX | LOCK_NB);  // advisory, for the start-up scan only
    writer->m_sync = FileSyncer::track(fd);
    // A second of pairs; a rate that is no number still gets a flush every 4 MiB.
    constexpr double kPairBytes = 4.0;
    const double perSecond = sampleRate * kPairBytes;
    writer->m_bytesPerSecond = std::isfinite(perSecond) && perSecond >= kPairBytes
                                   ? static_cast<qint64>(std::min(perSecond, 1e12))
                                   : qint64{4} << 20;
    // Not reported yet: close() tries again, and a full disk may yet leave no samples to describe.
    if (!SigMF::tryWriteMeta(path, sampleRate, center, started)) {
        writer->m_metaOwed = Meta{sampleRate, center, started};
    }
    return writer;
}

IQWriter::~IQWriter() {
    close();
}

std::size_t IQWriter::write(const float* values, std::size_t count) {
    if (!m_fd.isOpen() || count == 0) {
        return 0;
    }
    if (m_scratch.size() < count) {
        m_scratch.resize(count);
    }
    toPcm16(values, count, m_scratch.data());
    constexpr qint64 kPairBytes = 2 * sizeof(std::int16_t);
    const WriteResult written =
        writeFully(m_fd.get(), m_scratch.data(), count * sizeof(std::int16_t));
    const auto bytes = static_cast<qint64>(written.written);
    const qint64 whole = bytes / kPairBytes * kPairBytes;
    m_written += whole;
    if (written.error != 0 && m_error == 0) {
        m_error = written.error;
    }
    if (whole != bytes) {
        ::lseek(m_fd.get(), m_written, SEEK_SET);  // back to the end of the last whole pair
    }
    if (m_written - m_flushedAt >= m_bytesPerSecond) {
        m_flushedAt = m_written;
        FileSyncer::shared().request(m_sync);
    }
    return static_cast<std::size_t>(whole / static_cast<qint64>(sizeof(std::int16_t)));
}

void IQWriter::close() {
    if (!m_fd.isOpen()) {
        return;
    }
    struct stat info {};
    if (::fstat(m_fd.get(), &info) == 0 && info.st_size != m_written) {
        // A pair cut short by a failed write.
        [[maybe_unused]] const int cut = ::ftruncate(m_fd.get(), m_written);
    }
    FileSyncer::shared().request(m_sync);
    m_sync.reset();
    m_fd.reset();
    // Nothing to describe in an empty file; the recorder removes one that a failure left empty.
    if (m_metaOwed && m_written > 0) {
        SigMF::writeMeta(path(), m_metaOwed->sampleRate, m_metaOwed->center, m_metaOwed->started);
        m_metaOwed.reset();
    }
}

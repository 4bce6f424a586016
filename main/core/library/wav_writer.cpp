// SPDX-License-Identifier: MIT
#include "core/library/wav_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>

#include <QFile>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/library/pcm16.h"
#include "core/library/recording_failure.h"

static_assert(std::endian::native == std::endian::little,
              "the writers store host-order 16-bit samples as little-endian");

namespace {

void put16(std::uint8_t* p, std::uint16_t v) {
    p[0] = static_cast<std::uint8_t>(v);
    p[1] = static_cast<std::uint8_t>(v >> 8);
}

void put32(std::uint8_t* p, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) {
        p[i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
}

}  // namespace

std::array<std::uint8_t, 44> WAVWriter::header(std::uint32_t frames, int sampleRate) {
    std::array<std::uint8_t, 44> h{};
    const std::uint32_t dataBytes = frames * 2;
    std::memcpy(&h[0], "RIFF", 4);
    put32(&h[4], dataBytes + 36);
    std::memcpy(&h[8], "WAVEfmt ", 8);
    put32(&h[16], 16);  // format chunk size
    put16(&h[20], 1);   // PCM
    put16(&h[22], 1);   // mono
    put32(&h[24], static_cast<std::uint32_t>(sampleRate));
    put32(&h[28], static_cast<std::uint32_t>(sampleRate) * 2);  // bytes per second
    put16(&h[32], 2);                                           // bytes per frame
    put16(&h[34], 16);                                          // bits per sample
    std::memcpy(&h[36], "data", 4);
    put32(&h[40], dataBytes);
    return h;
}

WAVWriter::WAVWriter(const QString& path, int sampleRate, std::uint32_t maxFrames)
    : m_path(path), m_sampleRate(sampleRate), m_maxFrames(std::min(maxFrames, kMaxFrames)) {}

std::unique_ptr<WAVWriter> WAVWriter::create(const QString& path, int sampleRate,
                                             std::uint32_t maxFrames, int* error) {
    const auto fail = [error](int number) {
        if (error != nullptr) {
            *error = number;
        }
        return nullptr;
    };
    if (sampleRate <= 0) {
        return fail(EINVAL);
    }
    std::unique_ptr<WAVWriter> writer(new WAVWriter(path, sampleRate, maxFrames));
    // Exclusive: neither an existing file nor a link in the file's place is ever written through.
    // Plain descriptor writes report what reached the file, and why not all of it did.
    const QByteArray name = QFile::encodeName(path);
    writer->m_fd.reset(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (!writer->m_fd.isOpen()) {
        return fail(errno);
    }
    const auto h = header(0, sampleRate);
    const WriteResult written = writeFully(writer->m_fd.get(), h.data(), h.size());
    if (written.error != 0) {
        writer->m_fd.reset();
        ::unlink(name.constData());  // ours: it was created just now
        return fail(written.error);
    }
    const int fd = writer->m_fd.get();
    // Advisory: it only tells the start-up scan that this file is being recorded. A file system
    // without locks changes nothing else.
    ::flock(fd, LOCK_EX | LOCK_NB);
    writer->m_sync = FileSyncer::track(fd);
    return writer;
}

WAVWriter::~WAVWriter() {
    close();
}

bool WAVWriter::writeHeader() {
    // pwrite leaves the file position at the end of the data, where the next block goes. The
    // header only ever names samples that are already in the file.
    const auto h = header(m_frames, m_sampleRate);
    return ::pwrite(m_fd.get(), h.data(), h.size(), 0) == static_cast<ssize_t>(h.size());
}

void WAVWriter::checkpoint() {
    // A failed rewrite is tried again a second later, not on every block.
    writeHeader();
    m_checkpointFrames = m_frames;
    FileSyncer::shared().request(m_sync);
}

std::size_t WAVWriter::write(const float* samples, std::size_t count) {
    if (!m_fd.isOpen() || count == 0) {
        return 0;
    }
    const std::size_t taken = std::min<std::size_t>(count, framesLeft());
    if (m_scratch.size() < taken) {
        m_scratch.resize(taken);
    }
    toPcm16(samples, taken, m_scratch.data());
    const WriteResult written =
        writeFully(m_fd.get(), m_scratch.data(), taken * sizeof(std::int16_t));
    m_frames += static_cast<std::uint32_t>(written.written / sizeof(std::int16_t));
    if (written.error != 0) {
        if (m_error == 0) {
            m_error = written.error;
        }
        // A short write may end inside a sample: go back to the end of the last whole one.
        ::lseek(m_fd.get(), kHeaderBytes + off_t{m_frames} * 2, SEEK_SET);
    }
    if (m_frames - m_checkpointFrames >= static_cast<std::uint32_t>(m_sampleRate)) {
        checkpoint();  // a second of audio since the header last told the truth
    }
    return taken;
}

void WAVWriter::close() {
    if (!m_fd.isOpen()) {
        return;
    }
    // Drop half a sample or more left by a failed write, so the data ends where the header says.
    // Shrinking and rewriting the header's bytes need no new room on a full disk.
    const off_t length = kHeaderBytes + off_t{m_frames} * 2;
    struct stat info {};
    if (::fstat(m_fd.get(), &info) == 0 && info.st_size != length) {
        [[maybe_unused]] const int cut = ::ftruncate(m_fd.get(), length);
    }
    writeHeader();
    FileSyncer::shared().request(m_sync);
    m_sync.reset();
    m_fd.reset();
}

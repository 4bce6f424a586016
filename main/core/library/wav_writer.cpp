// SPDX-License-Identifier: MIT
#include "core/library/wav_writer.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include <sys/file.h>
#include <unistd.h>

#include "core/library/pcm16.h"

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
    : m_file(path), m_sampleRate(sampleRate), m_maxFrames(std::min(maxFrames, kMaxFrames)) {}

std::unique_ptr<WAVWriter> WAVWriter::create(const QString& path, int sampleRate,
                                             std::uint32_t maxFrames) {
    if (sampleRate <= 0) {
        return nullptr;
    }
    std::unique_ptr<WAVWriter> writer(new WAVWriter(path, sampleRate, maxFrames));
    // Unbuffered, so that each write reports what reached the file rather than what reached a
    // buffer; the writes are whole audio blocks, so this costs no extra system calls.
    if (!writer->m_file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        return nullptr;
    }
    if (!writer->writeHeader()) {
        writer->m_file.close();
        writer->m_file.remove();  // ours: it was created just now
        return nullptr;
    }
    const int fd = writer->m_file.handle();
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
    const auto h = header(m_frames, m_sampleRate);
    return m_file.write(reinterpret_cast<const char*>(h.data()), static_cast<qint64>(h.size()))
           == static_cast<qint64>(h.size());
}

void WAVWriter::checkpoint() {
    // pwrite leaves the file position at the end of the data, where the next block goes. The
    // header only ever names samples that are already in the file. A failed rewrite is tried
    // again a second later, not on every block.
    const auto h = header(m_frames, m_sampleRate);
    [[maybe_unused]] const ssize_t written = ::pwrite(m_file.handle(), h.data(), h.size(), 0);
    m_checkpointFrames = m_frames;
    FileSyncer::shared().request(m_sync);
}

std::size_t WAVWriter::write(const float* samples, std::size_t count) {
    if (!m_file.isOpen() || count == 0) {
        return 0;
    }
    const std::size_t taken = std::min<std::size_t>(count, framesLeft());
    if (m_scratch.size() < taken) {
        m_scratch.resize(taken);
    }
    toPcm16(samples, taken, m_scratch.data());
    const qint64 wanted = static_cast<qint64>(taken * sizeof(std::int16_t));
    const qint64 written = m_file.write(reinterpret_cast<const char*>(m_scratch.data()), wanted);
    m_frames += static_cast<std::uint32_t>(std::max<qint64>(written, 0) / 2);
    if (written != wanted) {
        // A short write may end inside a sample: go back to the end of the last whole one.
        m_file.seek(kHeaderBytes + qint64{m_frames} * 2);
    }
    if (m_frames - m_checkpointFrames >= static_cast<std::uint32_t>(m_sampleRate)) {
        checkpoint();  // a second of audio since the header last told the truth
    }
    return taken;
}

void WAVWriter::close() {
    if (!m_file.isOpen()) {
        return;
    }
    // Drop half a sample or more left by a failed write, so the data ends where the header says.
    const qint64 length = kHeaderBytes + qint64{m_frames} * 2;
    if (m_file.size() != length) {
        m_file.resize(length);
    }
    if (m_file.seek(0)) {
        writeHeader();
    }
    FileSyncer::shared().request(m_sync);
    m_sync.reset();
    m_file.close();
}

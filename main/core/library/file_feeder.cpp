// SPDX-License-Identifier: MIT
#include "core/library/file_feeder.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

#include <QFile>
#include <fcntl.h>
#include <unistd.h>

#include "core/library/iq_resampler.h"

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

// Reads until `size` bytes arrived, the file ends or a read fails; returns the bytes read.
std::size_t readFully(int fd, unsigned char* buffer, std::size_t size) {
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, buffer + got, size - got);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        got += static_cast<std::size_t>(n);
    }
    return got;
}

void seekTo(int fd, std::uint64_t offset) {
    // A failing move is ignored: the next read then decides (usually the end of the file).
    if (offset <= static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
        ::lseek(fd, static_cast<off_t>(offset), SEEK_SET);
    }
}

// A cubic through finite samples near full scale can overflow; nothing non-finite may reach
// the DSP thread, whose filters would carry it on for good.
void zeroNonFinite(float* samples, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        samples[i] = std::isfinite(samples[i]) ? samples[i] : 0.0f;
    }
}

}  // namespace

std::unique_ptr<FileFeeder> FileFeeder::create(const IQSource& source, td_ring_t* ring) {
    const std::optional<double> rate = source.playbackRate();
    if (!rate) {
        return nullptr;
    }
    const QByteArray path = QFile::encodeName(source.url);
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return nullptr;
    }
    return std::unique_ptr<FileFeeder>(new FileFeeder(source, ring, *rate, fd));
}

FileFeeder::FileFeeder(const IQSource& source, td_ring_t* ring, double outputRate, int fd)
    : m_source(source),
      m_outputRate(outputRate),
      m_fd(fd),
      m_ring(ring),
      m_totalPairs(source.pairs()) {
    seekTo(m_fd, m_source.dataOffset);
}

FileFeeder::~FileFeeder() {
    stop();
    ::close(m_fd);
}

void FileFeeder::start() {
    if (m_started) {
        return;  // a feeder runs once; its file position belongs to that run
    }
    m_started = true;
    m_running.store(true);
    m_thread = std::thread([this] { run(); });
}

void FileFeeder::stop() {
    {
        std::lock_guard lock(m_lock);
        m_running.store(false);
    }
    m_wake.notify_all();
    if (m_thread.joinable() && m_thread.get_id() != std::this_thread::get_id()) {
        m_thread.join();
    }
}

void FileFeeder::seek(double seconds) {
    if (!std::isfinite(seconds)) {
        return;
    }
    // Clamp in floating point first: converting an out-of-range double is undefined.
    const double pair =
        std::clamp(seconds * m_source.sampleRate, 0.0, static_cast<double>(m_totalPairs));
    if (std::isnan(pair)) {
        return;
    }
    std::lock_guard lock(m_lock);
    m_seekPair = std::min(static_cast<std::uint64_t>(pair), m_totalPairs);
}

bool FileFeeder::paused() const {
    std::lock_guard lock(m_lock);
    return m_paused;
}

void FileFeeder::setPaused(bool paused) {
    std::lock_guard lock(m_lock);
    m_paused = paused;
}

bool FileFeeder::loops() const {
    std::lock_guard lock(m_lock);
    return m_loops;
}

void FileFeeder::setLoops(bool loops) {
    std::lock_guard lock(m_lock);
    m_loops = loops;
}

void FileFeeder::sleepFor(double seconds) {
    std::unique_lock lock(m_lock);
    m_wake.wait_for(lock, std::chrono::duration<double>(seconds),
                    [this] { return !m_running.load(); });
}

void FileFeeder::run() {
    const double rate = m_source.sampleRate;
    const std::size_t bytesPerPair =
        static_cast<std::size_t>(iqFormatBytesPerPair(m_source.format));
    // 20 ms of the file per chunk, at least 1024 pairs. The rate lies within 100 kHz..12 MHz
    // (a feeder exists only then), so the conversion is safe.
    const std::size_t chunk = std::max<std::size_t>(1024, static_cast<std::size_t>(rate / 50.0));
    std::vector<unsigned char> bytes(chunk * bytesPerPair);
    std::vector<float> samples(2 * chunk);
    std::unique_ptr<IQResampler> resampler;
    if (std::fabs(m_outputRate - rate) > 1.0) {
        resampler = std::make_unique<IQResampler>(rate, m_outputRate);
    }
    std::vector<float> resampled;

    std::uint64_t position = 0;  // pairs
    double sent = 0;             // seconds of the file written since `start`
    Clock::time_point start = Clock::now();
    std::optional<Clock::time_point> lastReport;
    // Whether any pair was read since the last restart at the top of a looping file. A looping
    // file that ends again without giving a pair (truncated under us, or reads failing) would
    // otherwise restart in a tight loop for ever; it ends instead.
    bool readSinceRestart = true;

    auto report = [&](bool finished) {
        if (onProgress) {
            onProgress(static_cast<double>(position) / rate, finished);
        }
    };

    while (m_running.load()) {
        bool paused;
        bool loops;
        std::optional<std::uint64_t> seekPair;
        {
            std::lock_guard lock(m_lock);
            paused = m_paused;
            loops = m_loops;
            seekPair = std::exchange(m_seekPair, std::nullopt);
        }
        if (seekPair) {
            seekTo(m_fd, m_source.dataOffset + *seekPair * bytesPerPair);
            position = *seekPair;
            start = Clock::now();
            sent = 0;
            readSinceRestart = true;
        }

        if (paused) {
            m_pausedTurns.fetch_add(1, std::memory_order_release);
            sleepFor(0.020);
            // Resume from now: the time spent paused is not made up with a burst.
            start = Clock::now();
            sent = 0;
            continue;
        }

        const std::size_t got = readFully(m_fd, bytes.data(), bytes.size());
        const std::size_t n = got / bytesPerPair;
        if (n == 0) {
            if (loops && m_totalPairs != 0 && readSinceRestart) {
                // The pacing clock runs on across the restart: restarting it would drop the
                // lead each time round, and a file shorter than that lead would then loop
                // at disk speed.
                seekTo(m_fd, m_source.dataOffset);
                position = 0;
                readSinceRestart = false;
                continue;
            }
            report(true);
            return;
        }
        readSinceRestart = true;

        iqFormatDecode(m_source.format, bytes.data(), n, samples.data());
        if (resampler) {
            resampler->process(samples.data(), samples.size(), n, resampled);
            zeroNonFinite(resampled.data(), resampled.size());
            td_ring_write(m_ring, resampled.data(), resampled.size());
        } else {
            td_ring_write(m_ring, samples.data(), 2 * n);
        }

        position += n;
        sent += static_cast<double>(n) / rate;
        const double ahead = sent - secondsSince(start);
        if (ahead > 0.05) {
            sleepFor(std::min(ahead - 0.02, 0.2));
        }
        if (!lastReport || secondsSince(*lastReport) > 0.2) {
            report(false);
            lastReport = Clock::now();
        }
    }
}

// SPDX-License-Identifier: MIT
#include "ui/library/playback_stream.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "td_ring.h"

namespace {

// Two seconds at 48 kHz ahead of the sound card: enough for a slow disk at 2x.
constexpr std::size_t kRingFloats = 1 << 18;
// The feeder reads only when a whole block fits, so td_ring_write never gets more than the ring
// can take. One float is one frame here; at 48 kHz a block is about 85 ms of clip.
constexpr std::size_t kReadFrames = 4096;
constexpr std::size_t kMoveFrames = 1024;  // ring to stretcher per step, on the audio thread

}  // namespace

// Seconds become a frame index, with any fraction cut off: 2.5 s at 48 kHz is frame 120000. A
// start at the very end still gives a stream, one that has already ended.
std::unique_ptr<PlaybackStream> PlaybackStream::open(const QString& path, double startSeconds,
                                                     QString* error) {
    std::unique_ptr<ClipReader> reader = ClipReader::open(path, error);
    if (!reader) {
        return nullptr;
    }
    const double frames = static_cast<double>(reader->frames());
    double start = startSeconds * reader->sampleRate();
    // A position past either end (or not a number) plays from the nearest end.
    if (!std::isfinite(start) || start < 0) {
        start = 0;
    }
    start = std::min(start, frames);
    return std::unique_ptr<PlaybackStream>(
        new PlaybackStream(std::move(reader), static_cast<std::uint64_t>(start)));
}

// The initialisers rely on the declaration order in the class: the reader comes first because the
// rate and length are read from it, and the stretcher needs the rate. The thread starts last,
// since feed() uses these members at once.
PlaybackStream::PlaybackStream(std::unique_ptr<ClipReader> reader, std::uint64_t startFrame)
    : m_reader(std::move(reader)),
      m_sampleRate(m_reader->sampleRate()),
      m_frames(m_reader->frames()),
      m_next(startFrame),
      m_ring(td_ring_create(kRingFloats)),
      m_stretcher(m_sampleRate),
      m_position(static_cast<double>(startFrame)) {
    // With nothing left to play, render() would never advance the position to the end, so the flag
    // is set here.
    if (startFrame >= m_frames) {
        m_ended.store(true);
    }
    m_feeder = std::thread([this] { feed(); });
}

PlaybackStream::~PlaybackStream() {
    {
        // Set under the lock, so the feeder can't miss the stop between testing it and starting to
        // wait. The join has to precede freeing the ring, which the feeder may still be writing
        // to.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    m_feeder.join();
    td_ring_destroy(m_ring);
}

double PlaybackStream::position() const {
    // The last step in render() can carry the count past the clip's length, hence the cap.
    const double frames =
        std::min(m_position.load(std::memory_order_relaxed), static_cast<double>(m_frames));
    return m_sampleRate > 0 ? frames / m_sampleRate : 0.0;
}

bool PlaybackStream::isReadAhead() const {
    // A clip shorter than the ring never fills it and reports through m_fed; a longer one reports
    // through m_filled long before its end.
    return m_fed.load(std::memory_order_acquire) || m_filled.load(std::memory_order_acquire);
}

void PlaybackStream::feed() {
    std::vector<float> block(kReadFrames);
    std::unique_lock lock(m_mutex);
    while (!m_stop) {
        const std::uint64_t room = td_ring_capacity(m_ring) - td_ring_available(m_ring);
        if (room >= kReadFrames && m_next < m_frames) {
            // The disk read runs unlocked so that the destructor can set m_stop meanwhile. m_next
            // needs no lock, as only this thread touches it once running.
            lock.unlock();
            const std::size_t got = m_reader->read(m_next, kReadFrames, block.data());
            td_ring_write(m_ring, block.data(), got);
            m_next += got;
            if (got == 0) {
                m_next = m_frames;  // the file shrank: end here
            }
            lock.lock();
            continue;
        }
        if (m_next >= m_frames) {
            m_fed.store(true, std::memory_order_release);
            break;
        }
        m_filled.store(true, std::memory_order_release);
        // render() never signals m_wake, which keeps the audio thread off the mutex; the timeout
        // is what makes the feeder look for room again.
        m_wake.wait_for(lock, std::chrono::milliseconds(5));
    }
}

void PlaybackStream::render(float* out, std::size_t frames) {
    float moved[kMoveFrames];
    std::size_t written = 0;
    // setRate() stores any value, so the range is enforced here, once per call.
    const double rate = std::clamp(static_cast<double>(m_rate.load(std::memory_order_relaxed)),
                                   TimeStretcher::kMinRate, TimeStretcher::kMaxRate);
    while (written < frames && !m_ended.load(std::memory_order_relaxed)) {
        // Read the flag before the ring, so samples written before it was set are seen too.
        const bool fed = m_fed.load(std::memory_order_acquire);
        std::size_t space = std::min(m_stretcher.inputSpace(), kMoveFrames);
        while (space > 0) {
            const std::size_t got = td_ring_read(m_ring, moved, space);
            if (got == 0) {
                break;
            }
            m_stretcher.push(moved, got);
            space = std::min(m_stretcher.inputSpace(), kMoveFrames);
        }
        // Runs again on later passes while the ring stays empty, so finish() must accept repeated
        // calls.
        if (fed && td_ring_available(m_ring) == 0) {
            m_stretcher.finish();
        }
        const std::size_t n = m_stretcher.render(out + written, frames - written, rate);
        if (n == 0) {
            break;  // the feeder lags: silence now, the rest next time
        }
        written += n;
        // Counted in clip frames, not output frames: 512 rendered at rate 1.5 advance it by 768. A
        // plain load and store suffices because only the audio thread writes it after
        // construction.
        const double position = m_position.load(std::memory_order_relaxed) + n * rate;
        m_position.store(position, std::memory_order_relaxed);
        if (position >= static_cast<double>(m_frames)) {
            m_ended.store(true, std::memory_order_release);
        }
    }
    std::fill(out + written, out + frames, 0.0f);
    if (m_ended.load(std::memory_order_relaxed)) {
        // Only the part after the sound counts: if 200 of 512 frames were written when the clip
        // ended, 312 are added, and later calls add all 512.
        m_afterEnd.fetch_add(frames - written, std::memory_order_relaxed);
    }
}

double PlaybackStream::silenceAfterEnd() const {
    return m_sampleRate > 0
               ? static_cast<double>(m_afterEnd.load(std::memory_order_relaxed)) / m_sampleRate
               : 0.0;
}

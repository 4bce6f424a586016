// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include <td_ring.h>

#include "core/library/iq_format.h"

// Replays an I/Q file as if the receiver were live: a thread of its own reads the file, decodes
// it to interleaved floats, raises it to the playback rate when the file's rate is off the
// 480 kHz grid, and writes it into the engine's I/Q ring at real-time pace (at most ~50 ms
// ahead). While it runs it is the ring's only producer. One feeder per replay; never restarted.
//
// Threads: create, start, stop, seek and the pause/loop setters on the owner's thread; the feed
// loop and every onProgress call on the feeder's thread; the ring's consumer on a third.
class FileFeeder {
public:
    // Progress in seconds of the file; `finished` is true exactly once, at the end of a file
    // that does not loop. Called on the feeder's thread; the receiver hops threads itself.
    using ProgressCallback = std::function<void(double seconds, bool finished)>;

    // None when the source has no playback rate (outside 100 kHz..12 MHz) or the file cannot be
    // opened for reading. The ring is the caller's and must outlive the feeder.
    static std::unique_ptr<FileFeeder> create(const IQSource& source, td_ring_t* ring);
    ~FileFeeder();  // stops the thread (no finished report) and closes the file

    FileFeeder(const FileFeeder&) = delete;
    FileFeeder& operator=(const FileFeeder&) = delete;

    // Set before start().
    ProgressCallback onProgress;

    void start();  // once per feeder
    // Ends the thread without a further report and closes the file. Returns within about one
    // sleep step even while paused or ahead of real time. Safe to call more than once.
    void stop();

    // Moves to `seconds` into the file at the loop's next turn, clamped to the file; the pacing
    // starts again from there. A NaN or infinite position is ignored.
    void seek(double seconds);

    bool paused() const;
    void setPaused(bool paused);
    bool loops() const;
    void setLoops(bool loops);

    // Turns the feed loop has made holding still while paused, since it started. Every write
    // into the ring happens before the turn that first sees a pause: once this count has moved
    // on after setPaused(true), nothing more lands until the pause ends.
    std::uint64_t pausedTurns() const { return m_pausedTurns.load(std::memory_order_acquire); }

    double duration() const { return static_cast<double>(m_totalPairs) / m_source.sampleRate; }
    double outputRate() const { return m_outputRate; }
    const IQSource& source() const { return m_source; }
    std::uint64_t totalPairs() const { return m_totalPairs; }

private:
    FileFeeder(const IQSource& source, td_ring_t* ring, double outputRate, int fd);
    void run();
    // Sleeps up to `seconds`, waking early when stop() is called.
    void sleepFor(double seconds);

    const IQSource m_source;
    const double m_outputRate;
    const int m_fd;
    td_ring_t* const m_ring;
    const std::uint64_t m_totalPairs;

    std::thread m_thread;
    bool m_started = false;  // owner's thread only
    std::atomic<bool> m_running{false};
    std::atomic<std::uint64_t> m_pausedTurns{0};

    mutable std::mutex m_lock;  // guards the three below; the loop takes it once per turn
    std::condition_variable m_wake;
    std::optional<std::uint64_t> m_seekPair;
    bool m_paused = false;
    bool m_loops = false;
};

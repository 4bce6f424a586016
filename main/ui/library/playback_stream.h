// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

#include <QString>

#include "core/library/clip_reader.h"
#include "core/library/time_stretcher.h"

struct td_ring;

// One playback of one clip from one position: a feeder thread reads the file ahead into a ring,
// and render() (the audio thread) stretches it to the current rate and counts where it is.
// The main thread only reads position() and hasEnded() and sets the rate.
class PlaybackStream {
public:
    // None when the file cannot be read as a clip (the reason in `error`).
    static std::unique_ptr<PlaybackStream> open(const QString& path, double startSeconds,
                                                QString* error = nullptr);
    // Stops the feeder; the backend must have stopped calling render() first.
    ~PlaybackStream();
    PlaybackStream(const PlaybackStream&) = delete;
    PlaybackStream& operator=(const PlaybackStream&) = delete;

    double sampleRate() const { return m_sampleRate; }
    // Seconds into the file of the sound rendered so far; at most the clip's length.
    double position() const;
    // The whole clip has been rendered.
    bool hasEnded() const { return m_ended.load(std::memory_order_acquire); }
    // The feeder has read the clip to its end, or once filled the ring. Any thread.
    bool isReadAhead() const;
    void setRate(float rate) { m_rate.store(rate, std::memory_order_relaxed); }
    // Seconds of silence rendered after the end: once the output has taken as much as it
    // holds, the end has been heard.
    double silenceAfterEnd() const;

    // Audio thread: fills all `frames` (silence after the end or while the feeder lags).
    void render(float* out, std::size_t frames);

private:
    PlaybackStream(std::unique_ptr<ClipReader> reader, std::uint64_t startFrame);
    void feed();

    std::unique_ptr<ClipReader> m_reader;  // feeder thread only
    double m_sampleRate;
    std::uint64_t m_frames;
    std::uint64_t m_next;  // feeder: next frame to read
    td_ring* m_ring = nullptr;
    TimeStretcher m_stretcher;  // audio thread only

    std::atomic<float> m_rate{1.0f};
    std::atomic<double> m_position;     // frames
    std::atomic<bool> m_fed{false};     // the feeder reached the end of the file
    std::atomic<bool> m_filled{false};  // the feeder once found the ring full
    std::atomic<bool> m_ended{false};
    std::atomic<std::uint64_t> m_afterEnd{0};  // frames

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_feeder;
};

// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include <QString>

#include "core/platform/audio_backend.h"

struct td_ring;

// Plays 48 kHz mono float audio. Producers push blocks of any size into a lock-free ring; the
// backend's audio thread drains it through render(), which keeps about `target` samples buffered
// (trimming or stretching by one sample per slice of at most 64 frames when the fill drifts
// outside half to twice the target) and fades to silence instead of clicking when the ring runs
// dry.
//
// Threads: start(), stop() and the destructor on the owner's (main) thread; push() on one
// producer thread; render() on the backend's audio thread only.
class AudioOutput {
public:
    static constexpr int kSampleRate = 48000;
    static constexpr size_t kRingRequest = 96000;  // the ring rounds up to 131,072 (2.7 s)
    static constexpr int kMinTargetMs = 20;
    // Longest run rendered with one trim/stretch decision: at one sample per 64 the output
    // follows a producer up to 1.5 % off, whatever block size the device asks for.
    static constexpr size_t kSliceFrames = 64;

    // targetMs below 20 becomes 20. A null backend means the platform's default output. Throws
    // std::bad_alloc when the ring cannot be made.
    explicit AudioOutput(int targetMs = 100, std::unique_ptr<AudioBackend> backend = nullptr);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Empties the ring and starts the backend; true when already running. On failure returns
    // false with the backend's readable message in *error and stays stopped. A start that
    // returned true may still be opening: the output plays once the device takes sound
    // (hasPlayed), or its failure handler tells why it never did. With `keepQueued`
    // the samples already in the ring are kept and played first: a producer that filled a
    // cushion before starting keeps it (and may go on pushing while this runs).
    bool start(QString* error = nullptr, bool keepQueued = false);
    // start() for an output whose producer may be pushing still: what gathered in the ring while
    // the output was stopped is stale, and the first render drops it (the consumer's side may
    // empty the ring; the producer's may not).
    bool restart(QString* error = nullptr);
    // Does nothing when stopped. Samples left in the ring wait for the next start to empty them.
    void stop();
    bool isRunning() const { return m_running; }
    // Whether the device has taken sound since the last start.
    bool hasPlayed() const { return m_played.load(std::memory_order_acquire); }
    // Moves on at every start; a failure report names the run it ended.
    uint64_t run() const { return m_run.load(std::memory_order_acquire); }

    // Told, on the backend's audio thread, when the output of run `run` stopped by itself (the
    // sound server went away); the output stays running until stop(). Set while stopped.
    using FailureHandler = std::function<void(uint64_t run, const QString& message)>;
    void setFailureHandler(FailureHandler handler);

    // Producer side: what does not fit in the ring is dropped and counted.
    void push(std::span<const float> samples);

    int target() const { return m_target; }
    uint64_t buffered() const;
    uint64_t dropped() const;
    // Render calls that found fewer samples than asked for.
    uint64_t underruns() const { return m_underruns.load(std::memory_order_relaxed); }
    // The largest single request the device has made since start (frames).
    uint64_t largestRequest() const { return m_largestRequest.load(std::memory_order_relaxed); }

    // The audio thread's step: fills exactly `frames` samples of out. No allocation, no lock.
    void render(float* out, size_t frames);

private:
    bool startBackend(QString* error);
    void renderSlice(float* out, size_t frames);
    void fade(float* out, size_t frames, size_t available);

    td_ring* m_ring = nullptr;
    std::unique_ptr<AudioBackend> m_backend;
    int m_target = 0;
    bool m_running = false;
    float m_last = 0.0f;  // touched by the render step only
    std::atomic<bool> m_dropQueued{false};
    std::atomic<bool> m_played{false};
    std::atomic<uint64_t> m_run{0};
    FailureHandler m_onFailure;
    std::atomic<uint64_t> m_underruns{0};
    std::atomic<uint64_t> m_largestRequest{0};
};

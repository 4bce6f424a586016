// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include <QString>

#include "core/library/audio_recorder.h"
#include "core/library/band_recorder.h"
#include "core/library/finished_clip.h"
#include "core/radio/demod_mode.h"
#include "core/signal/audio_settings.h"
#include "core/signal/pilot_meter.h"

struct td_ring;
class AudioOutput;
class AudioProcessor;
class Demodulator;
class RDSDecoder;
class SpectrumAnalyzer;

// The signal chain of listening and replay. A thread named "DSP" drains the I/Q sample ring
// (interleaved float I/Q at the capture rate) in blocks of 8,192 to 65,536 floats and, for each
// block, under the worker's lock: applies the settings the main thread left pending, feeds the
// band recorder, makes a 4,096-point spectrum frame at most every 40 ms, demodulates to 48 kHz
// audio (which also feeds the pilot meter and the RDS decoder in wide FM), feeds the audio
// recorder (audio with volume and squelch, before the sound settings), and runs the audio
// post-processing. Outside the lock it pushes the audio to the audio output and hands the frame
// to onFrame.
//
// Threads: every operation is for the owner's (main) thread. The worker's shared state is
// guarded by one lock, which the DSP thread holds for one block at a time, so a setter waits at
// most one block. The ring must have no other consumer while the thread runs; stop() returns only
// after the thread has ended, so the owner may then reset or reuse the ring.
//
// Generations: each start() begins a new run with a larger generation number, stop() moves it on
// again, and every frame carries the generation of the run that made it. A frame that reaches
// the main thread by a
// queued hop after a stop (or after a later start) can be recognised and dropped by comparing it
// with generation().
class DSPWorker {
public:
    static constexpr int kSpectrumSize = 4096;      // points (I/Q pairs) of a spectrum frame
    static constexpr size_t kMinBlock = 8192;       // floats waiting before a block is read
    static constexpr size_t kMaxBlock = 65536;      // floats read at most per block
    static constexpr double kFrameInterval = 0.04;  // s: at most 25 spectrum frames per second
    // Poll of a ring with less than a block: 2 ms bounds the audio latency it adds. Measured
    // (bench/engine/dsp_worker_bench.cpp) on a loaded KVM guest the wake-ups alone cost 3-5 % of
    // a core, more than the wide-FM work at 2.4 MS/s (about 2 %).
    static constexpr auto kIdleSleep = std::chrono::milliseconds(2);

    using Clock = std::chrono::steady_clock;

    // One spectrum frame for the engine.
    struct Frame {
        std::vector<float> spectrum;   // 4,096 dB values of the analyser, lowest frequency first
        float channelPower = -120.0f;  // dB, the demodulator's (previous block); -120 without one
        uint64_t generation = 0;       // the run (start) that made it
    };
    // Called on the DSP thread, outside the lock, for every frame. It must not block on the main
    // thread (stop() joins the DSP thread there): hand the frame over with a queued hop.
    using FrameHandler = std::function<void(const Frame&)>;

    // The ring (null until setRing) is not owned; it must outlive the worker. Makes the analyser
    // (4,096 points, DC removal on), the audio processor and the RDS decoder. Throws std::bad_alloc
    // when a kernel cannot be made.
    explicit DSPWorker(td_ring* ring);
    // Stops the thread if it runs.
    ~DSPWorker();
    // The ring to drain from the next start() on; only while the thread is stopped. The engine
    // makes its sample ring when it first streams, after the worker.
    void setRing(td_ring* ring) { m_ring = ring; }
    DSPWorker(const DSPWorker&) = delete;
    DSPWorker& operator=(const DSPWorker&) = delete;

    // The frame callback; may be set or replaced at any time, also while the thread runs (the next
    // frame uses the new one). Empty: frames are made but not handed on.
    void setOnFrame(FrameHandler handler);

    // A new demodulator for the capture rate inputRate (S/s) in `mode` with `bandwidth` (Hz),
    // channel offset `offset` (Hz, wanted frequency minus tuner centre), volume and squelch (dB);
    // the pilot meter (if measuring) and the RDS decoder are attached to it, and the RDS decoder
    // is asked to start afresh. The analyser is replaced by a new one with the stored averaging.
    // A pending offset or mode is dropped: it was meant for the demodulator being replaced, and
    // the arguments say where the new one sits. When the rate is not a whole multiple of 480 kHz
    // (the demodulator's decimation needs it) the worker is left without a demodulator (spectrum
    // frames, no audio) and false is returned.
    bool configure(double inputRate, DemodMode mode, double bandwidth, double offset, float volume,
                   float squelch);

    // Applied before the next block (a second call before then replaces the first).
    void setOffset(double offsetHz);
    void setMode(DemodMode mode, double bandwidthHz);
    void setAudio(const AudioSettings& settings);
    // Applied at once (to the current demodulator / analyser) and kept for the next configure.
    void setVolume(float volume);
    void setSquelch(float squelchDB);
    void setAveraging(float averaging);

    // true: a new pilot meter on the 240 kHz multiplex (a true call while measuring starts over);
    // false: none. The current demodulator gets the same meter.
    void measurePilot(bool on);
    // The meter's result; none without a meter or before it has 1.01 s of pilot.
    std::optional<PilotMeter::Result> pilotResult() const;

    // The RDS decoder, made with the worker and kept for its life; current() may be called from
    // any thread (the decoder has its own lock).
    RDSDecoder& rds() const { return *m_rds; }

    // Starts writing the I/Q stream to a new SigMF recording. False (nothing else changes) when
    // the recording cannot be made (onFailure has been called then). A recording already running
    // is finished and replaced. A write that fails stops the recording and calls onFailure on
    // the DSP thread; the recorder stays installed, writing nothing, until stopBandRecording.
    bool startBandRecording(const QString& baseName, double sampleRate, double center,
                            RecordingFailureHandler onFailure = {},
                            BandRecorder::Environment environment = {});
    // The finished recording; none when no band recording ran, or a failure stopped it before
    // anything reached its file.
    std::optional<FinishedClip> stopBandRecording();
    bool isBandRecording() const;

    // Starts recording the demodulated audio; finished clips reach onClip (on the DSP thread
    // while recording, on the caller's thread from stopAudioRecording). A recording already
    // running is finished and replaced. A clip that cannot be created or written stops the
    // recording and calls onFailure (on the thread that met it); the recorder stays installed,
    // writing nothing, until stopAudioRecording. False (nothing installed) when the first clip
    // could not be created.
    bool startAudioRecording(AudioRecorder::Mode mode, const QString& baseName,
                             AudioRecorder::ClipHandler onClip,
                             RecordingFailureHandler onFailure = {},
                             AudioRecorder::Environment environment = {});
    // Finishes the recording (its last clip reaches onClip) and drops the recorder; nothing when
    // none runs.
    void stopAudioRecording();
    bool isAudioRecording() const;

    // Starts the "DSP" thread pushing audio to `audio` (may be null: no sound). Does nothing when
    // the thread already runs. The output is not owned and must outlive the run (until stop()
    // returns); the worker never starts, stops or destroys it.
    void start(AudioOutput* audio);
    // Clears the loop flag and joins the thread; returns at once when none runs. Not from the DSP
    // thread itself (onFrame, onClip). Recorders, the
    // demodulator, the pilot meter and the audio output are left as they are.
    void stop();
    bool isRunning() const;

    // CPU time (s) the DSP thread used in the last finished run; 0 before the first stop().
    double lastRunCpuSeconds() const { return m_lastRunCpu.load(std::memory_order_acquire); }

    // The generation of the current run; frames carrying any other value come from a run that
    // has ended. 0 before the first start.
    uint64_t generation() const { return m_generation.load(std::memory_order_acquire); }

    // The mode and bandwidth (Hz) in effect in the current demodulator; none before configure.
    std::optional<std::pair<DemodMode, double>> currentMode() const;
    // The current demodulator's channel offset (Hz) as last applied; none before configure.
    std::optional<double> currentOffset() const;
    double inputRate() const;

    // One pass of the loop on the caller's thread, for tests and benchmarks: when at least 8,192
    // floats wait, reads one block and processes it as the thread would at time `now` (pushing to
    // `audio`, calling onFrame). Returns the floats read (0: nothing waited). Does nothing and
    // returns 0 while the thread runs. The first call after construction or a run behaves as the
    // first block of a run (a frame is due).
    size_t pump(Clock::time_point now, AudioOutput* audio = nullptr);

private:
    struct Shared;
    void run();
    size_t step(Clock::time_point now, AudioOutput* audio);

    td_ring* m_ring;
    mutable std::mutex m_lock;  // guards everything in Shared and m_onFrame

    std::thread m_thread;
    std::atomic<bool> m_running{false};
    std::atomic<uint64_t> m_generation{0};
    std::atomic<double> m_lastRunCpu{0.0};
    AudioOutput* m_output = nullptr;  // set by start() before the thread exists

    std::unique_ptr<Shared> m_shared;
    std::shared_ptr<const FrameHandler> m_onFrame;
    std::shared_ptr<RDSDecoder> m_rds;

    // Owned by the loop (the DSP thread, or pump()'s caller while no thread runs).
    std::vector<float> m_block;
    std::vector<float> m_audio;
    std::optional<Clock::time_point> m_lastFrame;  // none: the distant past
};

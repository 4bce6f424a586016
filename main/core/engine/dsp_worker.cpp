// SPDX-License-Identifier: MIT
#include "core/engine/dsp_worker.h"

#include <algorithm>
#include <stdexcept>

#include <pthread.h>
#include <time.h>

#include "core/signal/audio_output.h"
#include "core/signal/audio_processor.h"
#include "core/signal/demodulator.h"
#include "core/signal/rds_decoder.h"
#include "core/signal/spectrum_analyser.h"
#include "td_ring.h"

// Everything the main thread and the loop share; guarded by DSPWorker::m_lock.
struct DSPWorker::Shared {
    // Null until configure succeeds, and null again after it rejects a rate, so each use tests it
    // first. Without it step still makes spectrum frames but no audio.
    std::unique_ptr<Demodulator> demod;
    // Set by the constructor and only ever swapped for another one, so it is used without a null
    // test.
    std::unique_ptr<SpectrumAnalyzer> analyzer;
    // A single slot and not a queue: several tunes between two blocks leave only the last one to
    // apply.
    std::optional<double> pendingOffset;
    std::optional<std::pair<DemodMode, double>> pendingMode;
    double offset = 0.0;  // last offset handed to the demodulator
    float volume = 0.7f;
    float squelch = -150.0f;
    float averaging = 0.6f;
    double inputRate = 2'400'000.0;
    // Shared with the demodulator, which feeds it, while pilotResult reads it from here; both
    // pointers are changed under the lock so that they stay the same meter.
    std::shared_ptr<PilotMeter> pilotMeter;
    std::unique_ptr<BandRecorder> bandRecorder;
    std::unique_ptr<AudioRecorder> audioRecorder;
    AudioProcessor processor;
    std::optional<AudioSettings> pendingAudio;
};

namespace {

std::unique_ptr<SpectrumAnalyzer> makeAnalyzer(float averaging) {
    auto analyzer = std::make_unique<SpectrumAnalyzer>(DSPWorker::kSpectrumSize, true);
    analyzer->setAveraging(averaging);
    return analyzer;
}

}  // namespace

DSPWorker::DSPWorker(td_ring* ring)
    : m_ring(ring),
      m_shared(std::make_unique<Shared>()),
      m_rds(std::make_shared<RDSDecoder>()),
      m_block(kMaxBlock) {
    m_shared->analyzer = makeAnalyzer(m_shared->averaging);
    // Enough for one full block at the highest capture rate (12 MS/s: 32,768 pairs -> 131 audio
    // samples) with room to spare, so the loop never grows it.
    m_audio.reserve(4096);
}

DSPWorker::~DSPWorker() {
    // Destroying a std::thread that is still joinable ends the program, and the loop uses the
    // members, so the thread is joined before they go.
    stop();
}

void DSPWorker::setOnFrame(FrameHandler handler) {
    // The handler is held by shared pointer so that step can take a reference under the lock and
    // call it afterwards; a handler replaced in the meantime lives until that call returns.
    auto next = handler ? std::make_shared<const FrameHandler>(std::move(handler)) : nullptr;
    std::lock_guard guard(m_lock);
    m_onFrame = std::move(next);
}

bool DSPWorker::configure(double inputRate, DemodMode mode, double bandwidth, double offset,
                          float volume, float squelch) {
    // The kernels are made outside the lock so the DSP thread is not held up by plan creation.
    std::unique_ptr<Demodulator> demod;
    // Only a refused rate is caught. Any other exception leaves before the shared state is
    // touched, so the old demodulator stays in use.
    try {
        demod = std::make_unique<Demodulator>(inputRate, mode);
    } catch (const std::invalid_argument&) {
        // Left without a demodulator rather than with one made for another rate, which would
        // play the new stream at the wrong pitch and offset.
    }
    if (demod) {
        demod->setMode(mode, bandwidth);
        demod->setOffset(offset);
        demod->setVolume(volume);
        demod->setSquelchDB(squelch);
        demod->rds = m_rds;
    }
    // Noted now because the exchange below moves demod out and leaves it null even on success.
    const bool made = demod != nullptr;

    // Declared outside the locked block so that the replaced objects are destroyed after the lock
    // is released, not while the DSP thread waits for it.
    std::unique_ptr<SpectrumAnalyzer> oldAnalyzer;
    std::unique_ptr<Demodulator> oldDemod;
    {
        std::lock_guard guard(m_lock);
        Shared& s = *m_shared;
        auto analyzer = makeAnalyzer(s.averaging);
        s.inputRate = inputRate;
        if (demod) {
            // The meter belongs to the shared state, so it is attached under the lock, unlike the
            // settings above, which come from the arguments.
            demod->pilotMeter = s.pilotMeter;
        }
        m_rds->requestReset();
        oldDemod = std::exchange(s.demod, std::move(demod));
        // Pending values were worked out against the previous centre and mode (a tune while no
        // thread ran, say); applied to the new demodulator they would move it off the channel
        // until the next tune.
        s.pendingOffset.reset();
        s.pendingMode.reset();
        s.offset = offset;
        s.volume = volume;
        s.squelch = squelch;
        oldAnalyzer = std::exchange(s.analyzer, std::move(analyzer));
    }
    return made;
}

void DSPWorker::setOffset(double offsetHz) {
    std::lock_guard guard(m_lock);
    // Only stored here; step hands it to the demodulator on the thread that runs the processing.
    // Until then currentOffset still gives the old value.
    m_shared->pendingOffset = offsetHz;
}

void DSPWorker::setMode(DemodMode mode, double bandwidthHz) {
    std::lock_guard guard(m_lock);
    m_shared->pendingMode = std::pair{mode, bandwidthHz};
}

void DSPWorker::setAudio(const AudioSettings& settings) {
    std::lock_guard guard(m_lock);
    m_shared->pendingAudio = settings;
}

void DSPWorker::setVolume(float volume) {
    std::lock_guard guard(m_lock);
    m_shared->volume = volume;
    if (m_shared->demod) {
        m_shared->demod->setVolume(volume);
    }
}

void DSPWorker::setSquelch(float squelchDB) {
    std::lock_guard guard(m_lock);
    m_shared->squelch = squelchDB;
    if (m_shared->demod) {
        m_shared->demod->setSquelchDB(squelchDB);
    }
}

void DSPWorker::setAveraging(float averaging) {
    std::lock_guard guard(m_lock);
    m_shared->averaging = averaging;
    // Applied to the present analyser, while the stored copy is what configure gives to the next
    // one.
    m_shared->analyzer->setAveraging(averaging);
}

void DSPWorker::measurePilot(bool on) {
    auto meter = on ? std::make_shared<PilotMeter>(Demodulator::kMidRate) : nullptr;
    // Declared before the guard, so it is destroyed after it: if this is the last reference, the
    // old meter is freed with the lock already released.
    std::shared_ptr<PilotMeter> old;
    std::lock_guard guard(m_lock);
    old = std::exchange(m_shared->pilotMeter, meter);
    if (m_shared->demod) {
        m_shared->demod->pilotMeter = std::move(meter);
    }
}

std::optional<PilotMeter::Result> DSPWorker::pilotResult() const {
    std::lock_guard guard(m_lock);
    if (!m_shared->pilotMeter) {
        return std::nullopt;
    }
    return m_shared->pilotMeter->result();
}

bool DSPWorker::startBandRecording(const QString& baseName, double sampleRate, double center,
                                   RecordingFailureHandler onFailure,
                                   BandRecorder::Environment environment) {
    // Creating the file may take a while; the DSP thread keeps running meanwhile.
    auto recorder = BandRecorder::create(baseName, sampleRate, center, std::move(onFailure),
                                         std::move(environment));
    if (!recorder) {
        return false;
    }
    std::unique_ptr<BandRecorder> old;
    {
        std::lock_guard guard(m_lock);
        old = std::exchange(m_shared->bandRecorder, std::move(recorder));
    }
    // The old recorder is closed after the swap and outside the lock, when step can no longer
    // write to it. Its finished clip is not returned to the caller.
    if (old) {
        old->finish();
    }
    return true;
}

std::optional<FinishedClip> DSPWorker::stopBandRecording() {
    std::unique_ptr<BandRecorder> recorder;
    {
        std::lock_guard guard(m_lock);
        // Moving out leaves null behind, so the DSP thread stops writing from its next block and a
        // second stop returns none.
        recorder = std::move(m_shared->bandRecorder);
    }
    // Once taken out, no other thread can reach the recorder: close the file without holding up
    // the DSP thread.
    if (!recorder) {
        return std::nullopt;
    }
    return recorder->finish();
}

bool DSPWorker::isBandRecording() const {
    std::lock_guard guard(m_lock);
    return m_shared->bandRecorder != nullptr;
}

bool DSPWorker::startAudioRecording(AudioRecorder::Mode mode, const QString& baseName,
                                    AudioRecorder::ClipHandler onClip,
                                    RecordingFailureHandler onFailure,
                                    AudioRecorder::Environment environment) {
    auto recorder = std::make_unique<AudioRecorder>(mode, baseName, std::move(onClip),
                                                    std::move(onFailure), std::move(environment));
    // Tested before the swap, so a recording already running carries on when the new one cannot
    // begin.
    if (recorder->hasFailed()) {
        return false;  // a continuous recording's clip could not be made
    }
    std::unique_ptr<AudioRecorder> old;
    {
        std::lock_guard guard(m_lock);
        old = std::exchange(m_shared->audioRecorder, std::move(recorder));
    }
    if (old) {
        old->finish();
    }
    return true;
}

void DSPWorker::stopAudioRecording() {
    std::unique_ptr<AudioRecorder> recorder;
    {
        std::lock_guard guard(m_lock);
        recorder = std::move(m_shared->audioRecorder);
    }
    if (recorder) {
        // Runs after the lock is released, so the clip handler called from here may use worker
        // methods that take the lock.
        recorder->finish();
    }
}

bool DSPWorker::isAudioRecording() const {
    std::lock_guard guard(m_lock);
    return m_shared->audioRecorder != nullptr;
}

std::optional<std::pair<DemodMode, double>> DSPWorker::currentMode() const {
    std::lock_guard guard(m_lock);
    if (!m_shared->demod) {
        return std::nullopt;
    }
    // These are the demodulator's own values, so a setMode that still waits for its block does not
    // show yet.
    return std::pair{m_shared->demod->mode(), m_shared->demod->bandwidth()};
}

std::optional<double> DSPWorker::currentOffset() const {
    std::lock_guard guard(m_lock);
    if (!m_shared->demod) {
        return std::nullopt;
    }
    return m_shared->offset;
}

double DSPWorker::inputRate() const {
    std::lock_guard guard(m_lock);
    return m_shared->inputRate;
}

void DSPWorker::start(AudioOutput* audio) {
    if (m_thread.joinable()) {
        return;
    }
    // Everything the loop reads is set before the thread is created. With m_running still false,
    // the new thread would leave its loop at once.
    m_output = audio;
    m_lastFrame.reset();
    m_generation.fetch_add(1, std::memory_order_acq_rel);
    m_running.store(true, std::memory_order_release);
    m_thread = std::thread([this] { run(); });
}

void DSPWorker::stop() {
    m_running.store(false, std::memory_order_release);
    if (m_thread.joinable()) {
        // The loop sees the flag within one block or one 2 ms idle sleep.
        m_thread.join();
        // Frames of the run just ended may still wait in the owner's queue: they no longer match.
        m_generation.fetch_add(1, std::memory_order_acq_rel);
    }
    m_lastFrame.reset();
}

bool DSPWorker::isRunning() const {
    // Tells whether a thread still has to be joined, so it stays true until stop has joined it,
    // even if the loop has already ended.
    return m_thread.joinable();
}

size_t DSPWorker::pump(Clock::time_point now, AudioOutput* audio) {
    // The thread and a caller here would use m_block, m_audio and m_lastFrame together, and the
    // lock does not guard those.
    if (m_thread.joinable()) {
        return 0;
    }
    return step(now, audio);
}

void DSPWorker::run() {
    pthread_setname_np(pthread_self(), "DSP");
    while (m_running.load(std::memory_order_acquire)) {
        // Sleeps only when less than a block waited, so a backlog is worked off block by block
        // without a pause.
        if (step(Clock::now(), m_output) == 0) {
            std::this_thread::sleep_for(kIdleSleep);
        }
    }
    timespec cpu{};
    // This clock counts the calling thread alone, so it is read here, before the thread ends. Each
    // run has its own thread, so the value covers just that run.
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &cpu);
    m_lastRunCpu.store(static_cast<double>(cpu.tv_sec) + static_cast<double>(cpu.tv_nsec) * 1e-9,
                       std::memory_order_release);
}

size_t DSPWorker::step(Clock::time_point now, AudioOutput* audio) {
    const uint64_t available = td_ring_available(m_ring);
    if (available < kMinBlock) {
        return 0;
    }
    // Whole I/Q pairs only, so I and Q never swap places between blocks.
    const size_t want =
        available > kMaxBlock ? kMaxBlock : static_cast<size_t>(available) & ~size_t{1};
    const size_t count = td_ring_read(m_ring, m_block.data(), want);
    const size_t pairs = count / 2;

    std::optional<Frame> frame;
    std::shared_ptr<const FrameHandler> onFrame;
    {
        std::lock_guard guard(m_lock);
        Shared& s = *m_shared;
        // Pending changes are applied before the block is processed, so one block never mixes two
        // tunings. Without a demodulator they are dropped, not kept for a later one.
        if (s.pendingOffset) {
            if (s.demod) {
                s.demod->setOffset(*s.pendingOffset);
                s.offset = *s.pendingOffset;
            }
            s.pendingOffset.reset();
        }
        if (s.pendingMode) {
            if (s.demod) {
                s.demod->setMode(s.pendingMode->first, s.pendingMode->second);
            }
            s.pendingMode.reset();
        }
        if (s.bandRecorder) {
            s.bandRecorder->write(m_block.data(), count);
        }
        m_audio.clear();

        const bool due =
            !m_lastFrame
            || std::chrono::duration<double>(now - *m_lastFrame).count() > kFrameInterval;
        if (due && pairs >= static_cast<size_t>(kSpectrumSize)) {
            // The newest 4,096 pairs of the block: for a full block of 32,768 pairs the spectrum
            // starts at float (32,768 - 4,096) * 2 = 57,344.
            const float* last = m_block.data() + (pairs - kSpectrumSize) * 2;
            const std::vector<float>& spectrum = s.analyzer->analyze(last);
            frame.emplace();
            frame->spectrum = spectrum;
            frame->channelPower = s.demod ? s.demod->channelPower() : -120.0f;
            // Relaxed order is enough: start changes the number before it creates the thread, and
            // stop only after joining it, so it is constant during a run.
            frame->generation = m_generation.load(std::memory_order_relaxed);
            m_lastFrame = now;
            onFrame = m_onFrame;
        }

        if (s.demod) {
            s.demod->process(m_block.data(), pairs, m_audio);
        }
        if (s.audioRecorder) {
            // Runs under m_lock, so a clip or failure handler called from here must not call a
            // worker method that takes the lock; the mutex is not recursive.
            s.audioRecorder->write(m_audio, s.demod ? s.demod->squelchOpen() : true);
        }
        if (s.pendingAudio) {
            s.processor.apply(*s.pendingAudio);
            s.pendingAudio.reset();
        }
        // Changes m_audio in place, so it must come after the recorder has taken the block, or the
        // sound settings would end up in the recording.
        s.processor.process(m_audio);
    }

    if (audio && !m_audio.empty()) {
        audio->push(m_audio);
    }
    // Called without the lock, so the handler can use the worker's setters without a deadlock.
    if (frame && onFrame && *onFrame) {
        (*onFrame)(*frame);
    }
    return count;
}

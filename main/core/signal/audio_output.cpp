// SPDX-License-Identifier: MIT
#include "core/signal/audio_output.h"

#include <algorithm>
#include <new>

#include "td_ring.h"

// Joins a producer's pushes to the device's requests through a ring. start() and restart() settle
// what becomes of queued samples, then share startBackend(), which resets the state of the run
// before render() can be called. render() sends a request the ring can fill through renderSlice(),
// which nudges the fill towards the target, and a short one to fade(). The target is held in
// samples: 100 ms at 48 per millisecond is 4,800.
AudioOutput::AudioOutput(int targetMs, std::unique_ptr<AudioBackend> backend)
    : m_backend(backend ? std::move(backend) : makeDefaultAudioBackend()),
      m_target(std::max(targetMs, kMinTargetMs) * (kSampleRate / 1000)) {
    m_ring = td_ring_create(kRingRequest);
    if (!m_ring) {
        throw std::bad_alloc();
    }
    m_backend->setFailureHandler([this](const QString& message) {
        if (m_onFailure) {
            m_onFailure(m_run.load(std::memory_order_acquire), message);
        }
    });
}

void AudioOutput::setFailureHandler(FailureHandler handler) {
    m_onFailure = std::move(handler);
}

AudioOutput::~AudioOutput() {
    // The backend's callback reads the ring, so it has to stop before the ring is destroyed.
    stop();
    td_ring_destroy(m_ring);
}

bool AudioOutput::start(QString* error, bool keepQueued) {
    if (m_running) {
        return true;
    }
    // Without keepQueued neither side runs here: the producer only pushes while we play, the
    // backend is stopped. With it the producer may be pushing, so the ring is left alone.
    if (!keepQueued) {
        td_ring_reset(m_ring);
    }
    m_dropQueued.store(false, std::memory_order_relaxed);
    return startBackend(error);
}

bool AudioOutput::restart(QString* error) {
    if (m_running) {
        return true;
    }
    m_dropQueued.store(true, std::memory_order_relaxed);
    return startBackend(error);
}

bool AudioOutput::startBackend(QString* error) {
    // All of this comes before the backend starts, as render() may run on the audio thread from
    // then on. The run number moves first too, so a failure reported during the start names the
    // new run.
    m_last = 0.0f;
    m_played.store(false, std::memory_order_release);
    m_underruns.store(0, std::memory_order_relaxed);
    m_largestRequest.store(0, std::memory_order_relaxed);
    m_run.fetch_add(1, std::memory_order_acq_rel);
    QString message;
    if (!m_backend->start([this](float* out, size_t frames) { render(out, frames); }, kSampleRate,
                          &message)) {
        if (error) {
            *error =
                message.isEmpty() ? QStringLiteral("The audio output did not start.") : message;
        }
        return false;
    }
    m_running = true;
    return true;
}

void AudioOutput::stop() {
    if (!m_running) {
        return;
    }
    m_backend->stop();
    m_running = false;
}

void AudioOutput::push(std::span<const float> samples) {
    if (!samples.empty()) {
        td_ring_write(m_ring, samples.data(), samples.size());
    }
}

uint64_t AudioOutput::buffered() const {
    return td_ring_available(m_ring);
}

uint64_t AudioOutput::dropped() const {
    return td_ring_dropped(m_ring);
}

void AudioOutput::render(float* out, size_t frames) {
    if (!out || frames == 0) {
        return;
    }
    if (!m_played.load(std::memory_order_relaxed)) {
        m_played.store(true, std::memory_order_release);
    }
    // The exchange clears the flag as it reads it, so the queue is dropped once per restart. If
    // nothing new arrives meanwhile, this request goes to fade(), which yields silence because
    // m_last starts at 0.
    if (m_dropQueued.exchange(false, std::memory_order_acq_rel)) {
        // Read into `out` a request at a time: it is overwritten below.
        while (td_ring_read(m_ring, out, frames) == frames) {
        }
    }
    if (frames > m_largestRequest.load(std::memory_order_relaxed)) {
        m_largestRequest.store(frames, std::memory_order_relaxed);
    }
    const uint64_t available = td_ring_available(m_ring);
    // Tested for the whole request before slicing, so a short one is faded in one go and counts as
    // one underrun.
    if (available < frames) {
        fade(out, frames, static_cast<size_t>(available));
        return;
    }
    for (size_t done = 0; done < frames; done += kSliceFrames) {
        renderSlice(out + done, std::min(kSliceFrames, frames - done));
    }
}

void AudioOutput::renderSlice(float* out, size_t frames) {
    const uint64_t available = td_ring_available(m_ring);
    const auto target = static_cast<uint64_t>(m_target);
    if (available < frames) {
        // Only reachable when trimming ate into the request's margin.
        fade(out, frames, static_cast<size_t>(available));
        return;
    }
    // With a target of 4,800 and a slice of 64, more than 9,600 waiting takes 65 samples to play
    // 64, and fewer than 2,400 takes 63 and doubles the first. In between, 64 are taken for 64.
    if (available > 2 * target && frames >= 2) {
        td_ring_read(m_ring, out, frames);
        float discarded = 0.0f;
        td_ring_read(m_ring, &discarded, 1);
    } else if (available < target / 2 && frames >= 2) {
        td_ring_read(m_ring, out + 1, frames - 1);
        out[0] = out[1];
    } else {
        td_ring_read(m_ring, out, frames);
    }
    m_last = out[frames - 1];
}

void AudioOutput::fade(float* out, size_t frames, size_t available) {
    m_underruns.fetch_add(1, std::memory_order_relaxed);
    const size_t got = td_ring_read(m_ring, out, std::min(available, frames));
    if (got > 0) {
        m_last = out[got - 1];
    }
    // A geometric fade towards zero that carries on through consecutive underruns.
    float value = m_last;
    // At 0.99 per sample the level halves about every 69 samples, some 1.4 ms.
    for (size_t i = got; i < frames; ++i) {
        value *= 0.99f;
        out[i] = value;
    }
    m_last = value;
}

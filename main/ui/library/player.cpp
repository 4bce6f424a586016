// SPDX-License-Identifier: MIT
#include "ui/library/player.h"

#include <cmath>

#include "core/common/queued_call.h"
#include "core/platform/audio_backend.h"
#include "ui/library/playback_stream.h"

Player::Player(std::unique_ptr<AudioBackend> backend, QObject* parent)
    : QObject(parent), m_backend(backend ? std::move(backend) : makeDefaultAudioBackend()) {
    m_timer.setInterval(kTickMs);
    connect(&m_timer, &QTimer::timeout, this, &Player::tick);
    // Without this a playback whose output went away would never end: nothing renders it on.
    m_backend->setFailureHandler([this](const QString& message) {
        // The run number is taken when the failure is reported, not when the queued call runs, so
        // a playback started in between isn't blamed for it.
        queuedCall(this, [this, run = m_run.load(std::memory_order_acquire), message] {
            outputLost(run, message);
        });
    });
}

Player::~Player() {
    m_timer.stop();
    if (m_backend) {
        // The backend's callback holds a bare pointer to the stream, so output has to stop before
        // the stream is destroyed. stop() and seek() keep the same order.
        m_backend->stop();
    }
    m_stream.reset();
}

void Player::toggle(const Recording& recording) {
    // An empty m_playing equals no id, so with nothing playing this falls through to start().
    if (m_playing == recording.id) {
        stop();
        return;
    }
    stop();
    start(recording, 0.0);
}

void Player::stop() {
    m_timer.stop();
    m_sinceEnd.invalidate();
    m_backend->stop();
    m_stream.reset();
    const bool wasPlaying = m_playing.has_value();
    // State is cleared before any signal goes out, so a slot that asks the player finds it already
    // stopped.
    m_playing.reset();
    m_time = 0;
    if (wasPlaying) {
        Q_EMIT playingChanged();
    }
    Q_EMIT timeChanged();
}

void Player::seek(const Recording& recording, double seconds) {
    // Another recording's playback ends with its signals; the same one is torn down quietly below,
    // so that listeners don't see it stop and start. With nothing playing, a seek begins playback.
    if (m_playing != recording.id) {
        stop();
    }
    // A new stream from the position: the feeder's read-ahead belongs to the old one.
    m_timer.stop();
    m_sinceEnd.invalidate();
    m_backend->stop();
    m_stream.reset();
    const bool wasPlaying = m_playing.has_value();
    m_playing.reset();
    start(recording, seconds);
    // start() announces success itself; this covers a playback that was running and could not be
    // resumed.
    if (wasPlaying && !m_playing) {
        Q_EMIT playingChanged();
    }
    // The requested time stands until the next tick reads the stream's own position.
    m_time = seconds;
    Q_EMIT timeChanged();
}

bool Player::isReadAhead() const {
    return m_stream && m_stream->isReadAhead();
}

void Player::setRate(float rate) {
    // Kept even with no stream, since start() hands it to the next one. A NaN would pass through
    // the clamp in render(), so it is replaced here.
    m_rate = std::isfinite(rate) ? rate : 1.0f;
    if (m_stream) {
        m_stream->setRate(m_rate);
    }
    Q_EMIT rateChanged();
}

// Callers must have stopped the backend and dropped the old stream first. Until the backend has
// started, the new stream is held locally, so a failure leaves m_playing empty and frees the
// stream on return.
bool Player::start(const Recording& recording, double seconds) {
    if (recording.kind != Recording::Kind::audio) {
        return false;
    }
    std::unique_ptr<PlaybackStream> stream = PlaybackStream::open(recording.url(), seconds);
    if (!stream) {
        setError(QStringLiteral("Sondrelix can't read this recording's file."));
        return false;
    }
    stream->setRate(m_rate);
    // Raised before the backend starts, so a failure reported during the start already carries the
    // new number.
    m_run.fetch_add(1, std::memory_order_acq_rel);
    // Stays valid after the move into m_stream below: the pointer changes owner, the object
    // doesn't move.
    PlaybackStream* raw = stream.get();
    QString error;
    const auto sampleRate = static_cast<int>(std::lround(raw->sampleRate()));
    if (!m_backend->start([raw](float* out, size_t frames) { raw->render(out, frames); },
                          sampleRate, &error)) {
        setError(error.isEmpty() ? QStringLiteral("The sound output could not start.") : error);
        return false;
    }
    setError(QString());
    m_stream = std::move(stream);
    m_playing = recording.id;
    m_time = m_stream->position();
    m_timer.start();
    Q_EMIT playingChanged();
    Q_EMIT timeChanged();
    return true;
}

void Player::tick() {
    if (!m_stream) {
        return;
    }
    m_time = m_stream->position();
    Q_EMIT timeChanged();
    if (!m_stream->hasEnded()) {
        return;
    }
    // Wait for the output to play what it holds, counted in the silence it has taken since;
    // an output that stopped taking sound is given its latency and a little more by the clock.
    if (!m_sinceEnd.isValid()) {
        // Started once, on the first tick that sees the end. With a latency of 0.2 s, playback
        // stops after 0.2 s of counted silence, or after 200 ms plus kDrainSlackMs by the clock,
        // whichever comes first.
        m_sinceEnd.start();
    }
    const double latency = m_backend->latency();
    if (m_stream->silenceAfterEnd() >= latency
        || m_sinceEnd.elapsed() >= static_cast<qint64>(latency * 1000) + kDrainSlackMs) {
        stop();
    }
}

void Player::outputLost(uint64_t run, const QString& message) {
    // Drops a report about an earlier run, or one that arrives after playback has already stopped.
    if (run != m_run.load(std::memory_order_acquire) || !m_playing) {
        return;
    }
    // Copied first because stop() clears m_playing. The error is set before playbackLost goes out,
    // so its slots can already read it.
    const QUuid id = *m_playing;
    stop();
    setError(message);
    Q_EMIT playbackLost(id, message);
}

void Player::setError(const QString& error) {
    if (error == m_error) {
        return;
    }
    m_error = error;
    Q_EMIT errorChanged();
}

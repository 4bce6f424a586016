// SPDX-License-Identifier: MIT
#include "core/station/remote_listener.h"

#include <chrono>
#include <cmath>
#include <cstring>

#include <QTimer>

#include "core/common/queued_call.h"
#include "core/platform/preference_store.h"
#include "core/radio/tunable_range.h"
#include "core/signal/audio_output.h"
#include "core/station/remote_stream_link.h"
#include "core/station/remote_stream_thread.h"
#include "core/station/remote_tuner.h"
#include "core/station/station_address.h"

namespace {

constexpr int kOutputTargetMs = 300;
// How often a retried output is looked at until it plays.
constexpr std::chrono::milliseconds kPlayCheckMs{100};

}  // namespace

RemoteListener::RemoteListener(PairedStation station, double frequency, DemodMode mode, Setup setup,
                               QObject* parent)
    : QObject(parent), m_station(std::move(station)), m_setup(std::move(setup)) {
    m_tuning.frequency = frequency;
    m_tuning.mode = mode;
    m_tuning.bandwidth = mode.defaultBandwidth();
    PreferenceStore& preferences =
        m_setup.preferences ? *m_setup.preferences : PreferenceStore::shared();
    m_volume = preferences.doubleValue("stations.volume").value_or(0.8);

    m_output = std::make_unique<AudioOutput>(
        kOutputTargetMs, m_setup.audioBackend ? m_setup.audioBackend() : nullptr);
    m_audioRetry = new QTimer(this);
    m_audioRetry->setSingleShot(true);
    m_audioRetry->setInterval(m_setup.timing.audioRetry);
    connect(m_audioRetry, &QTimer::timeout, this, [this] {
        if (!m_outputStarted || m_stopped || !m_audioFailure) {
            return;
        }
        // A retry under way: sound plays once the device takes it; a failure stops the output
        // again and waits the whole interval.
        if (m_output->isRunning()) {
            if (m_output->hasPlayed()) {
                setAudioFailure(std::nullopt);
            } else {
                m_audioRetry->start(kPlayCheckMs);
            }
            return;
        }
        startOutput(true);
    });
    m_output->setFailureHandler([this](uint64_t run, const QString& message) {
        // The output's thread: only hop. The task is dropped once the listener is gone.
        queuedCall(this, [this, run, message] {
            if (run != m_output->run() || !m_output->isRunning() || m_stopped) {
                return;  // a report of an earlier start, or of a session that ended
            }
            m_output->stop();
            // The first reason stays: a retry that fails only finds it still so.
            if (!m_audioFailure) {
                setAudioFailure(message);
            }
            m_audioRetry->start(m_setup.timing.audioRetry);
        });
    });
    m_link = std::make_shared<StreamLink>();
    m_link->waterfall.setFloorDb(-105.0f);
    m_link->waterfall.setCeilDb(-35.0f);
    m_link->output = m_output.get();
    m_link->gain.store(static_cast<float>(m_volume * m_volume));
    m_link->attachListener(this);
    m_thread = std::make_unique<RemoteStreamThread>(m_link, m_setup.timing, m_station.name);
    m_thread->start();

    m_tuner = new RemoteTuner(m_station.base(), m_station.token, m_setup.timing.tuneDelay,
                              m_setup.timing.requestTimeout, this);
    m_tuner->onFailure = [this] {
        if (m_setup.beep) {
            m_setup.beep();
        }
    };
    connect(m_tuner, &RemoteTuner::sent, this, &RemoteListener::tuneSent);
}

RemoteListener::~RemoteListener() {
    m_link->postCommand(StreamCommand::stop());
    m_link->postCommand(StreamCommand::finishIq());
    m_link->attachListener(nullptr);
    m_thread->quit();
    m_thread->wait();
    m_output->stop();
}

void RemoteListener::start() {
    m_stopped = false;
    sendRequest(true);
}

void RemoteListener::stop() {
    m_stopped = true;
    m_link->postCommand(StreamCommand::stop());
    m_output->stop();
    m_outputStarted = false;
    m_audioRetry->stop();
    setAudioFailure(std::nullopt);
    m_link->postCommand(StreamCommand::finishIq());
    setState(State::ended(QStringLiteral("Stopped")));
}

bool RemoteListener::canTune(double frequency) {
    return kTunableRange.contains(frequency);
}

void RemoteListener::sendRequest(bool reconnect) {
    // A frequency given at creation that no receiver tunes is never asked of the station.
    const auto query = canTune(m_tuning.frequency) ? StationAPI::streamQuery(
                           m_tuning, m_recordingIQ ? iqKindText(*m_recordingIQ) : QString())
                                                   : std::nullopt;
    auto request =
        query ? StationAPI::request(m_station.base(),
                                    QStringLiteral("/api/remote/stream?") + *query, m_station.token)
              : std::nullopt;
    if (!request) {
        if (!reconnect) {
            return;  // the next connection fails here again; the current one goes on
        }
        // Nothing can be asked of the station: end rather than retry for ever.
        m_link->postCommand(StreamCommand::stop());
        setState(
            State::ended(query ? StationAddress::unusableMessage()
                               : QStringLiteral("These settings can't be sent to the station.")));
        return;
    }
    m_link->postCommand(reconnect ? StreamCommand::connect(std::move(*request))
                                  : StreamCommand::setRequest(std::move(*request)));
}

void RemoteListener::tune(std::optional<double> frequency, std::optional<DemodMode> mode,
                          std::optional<double> bandwidth) {
    // A frequency no receiver tunes refuses the whole change: nothing is sent, a recording goes
    // on, and the alert sounds as for a failed request.
    const std::optional<double> hz =
        frequency ? std::optional(std::round(*frequency / 10.0) * 10.0) : std::nullopt;
    if (hz && !canTune(*hz)) {
        if (m_setup.beep) {
            m_setup.beep();
        }
        return;
    }
    // A bandwidth that is not finite cannot be asked of a station; it counts as not given.
    const double width = bandwidth.value_or(NAN);
    if (mode && *mode != m_tuning.mode) {
        m_tuning.mode = *mode;
        m_tuning.bandwidth = mode->defaultBandwidth();
        Q_EMIT modeChanged();
        Q_EMIT bandwidthChanged();
    }
    if (std::isfinite(width)) {
        m_tuning.bandwidth = width;
        Q_EMIT bandwidthChanged();
    }
    if (hz) {
        m_tuning.frequency = *hz;
        Q_EMIT frequencyChanged();
    }
    if (m_recordingIQ) {
        stopIQ();  // reconnects with the new values
    } else {
        sendRequest(false);
    }
    sendTune();
}

void RemoteListener::applyReceiverSettings() {
    sendTune();
}

void RemoteListener::sendTune() {
    // None (a frequency from creation that no receiver tunes) sounds the alert and sends nothing.
    m_tuner->schedule(canTune(m_tuning.frequency) ? StationAPI::tuneBody(m_tuning) : std::nullopt);
}

void RemoteListener::setVolume(double volume) {
    if (!std::isfinite(volume)) {
        return;
    }
    m_volume = volume;
    PreferenceStore& preferences =
        m_setup.preferences ? *m_setup.preferences : PreferenceStore::shared();
    preferences.setDouble("stations.volume", volume);
    m_link->gain.store(static_cast<float>(volume * volume), std::memory_order_relaxed);
    Q_EMIT volumeChanged();
}

void RemoteListener::setSquelch(double squelch) {
    if (!std::isfinite(squelch)) {
        return;
    }
    m_tuning.squelch = squelch;
    sendRequest(false);
    Q_EMIT squelchChanged();
}

void RemoteListener::setGain(double gain) {
    if (!std::isfinite(gain)) {
        return;
    }
    m_tuning.gain = gain;
    sendRequest(false);
    Q_EMIT gainChanged();
}

void RemoteListener::setAutoGain(bool autoGain) {
    m_tuning.autoGain = autoGain;
    sendRequest(false);
    Q_EMIT autoGainChanged();
}

QImage RemoteListener::waterfallImage() const {
    std::lock_guard lock(m_link->waterfallMutex);
    return m_link->waterfall.image();
}

RemoteListener::WaterfallRows RemoteListener::waterfallRowsSince(
    std::optional<WaterfallMark> since) const {
    std::lock_guard lock(m_link->waterfallMutex);
    const WaterfallBuffer& buffer = m_link->waterfall;
    WaterfallRows out{
        {              },
        { buffer.pushed(), buffer.moves()},
        false
    };
    // A count from another session (larger than ours) starts over as well, and so does a copy
    // of rows that have since been cleared or moved under a new scale.
    const auto height = std::uint64_t(buffer.height());
    const std::uint64_t rows = out.mark.rows;
    if (!since || since->moves != out.mark.moves || since->rows > rows
        || rows - since->rows >= height) {
        out.image = buffer.image();
        out.whole = true;
        return out;
    }
    const int fresh = int(rows - since->rows);
    if (fresh == 0) {
        return out;
    }
    out.image = QImage(buffer.width(), fresh, QImage::Format_ARGB32_Premultiplied);
    if (out.image.isNull()) {
        return out;
    }
    const size_t rowWords = size_t(buffer.width());
    for (int y = 0; y < fresh; ++y) {
        const size_t source = size_t((buffer.top() + y) % buffer.height());
        std::memcpy(out.image.scanLine(y), buffer.pixels().data() + source * rowWords,
                    rowWords * sizeof(std::uint32_t));
    }
    return out;
}

void RemoteListener::startOutput(bool again) {
    QString error;
    // What has gathered before the first start is the cushion: it is played, not thrown away.
    // After a failure it is stale.
    const bool started = again ? m_output->restart(&error) : m_output->start(&error, true);
    if (started) {
        // The output opens on a thread of its own: the failure stays until it plays.
        if (m_audioFailure) {
            m_audioRetry->start(kPlayCheckMs);
        }
        return;
    }
    // The first reason stays: it says what happened; a retry only finds it still so.
    if (!m_audioFailure) {
        setAudioFailure(error);
    }
    m_audioRetry->start(m_setup.timing.audioRetry);
}

void RemoteListener::setAudioFailure(const std::optional<QString>& failure) {
    m_audioFailure = failure;
    Q_EMIT audioFailureChanged();
}

void RemoteListener::setState(State state) {
    if (state == m_state) {
        return;
    }
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void RemoteListener::drainEvents() {
    for (StreamEvent& event : m_link->takeEvents()) {
        apply(event);
    }
}

void RemoteListener::apply(StreamEvent& event) {
    using Kind = StreamEvent::Kind;
    // After stop() the session shows "Stopped"; late news of the stream changes nothing.
    const bool sessionNews =
        event.kind == Kind::State || event.kind == Kind::Starting || event.kind == Kind::Status;
    if (m_stopped && sessionNews) {
        return;
    }
    switch (event.kind) {
        case Kind::State:
            setState(std::move(event.state));
            break;
        case Kind::Starting:
            if (!m_state.isListening()) {
                setState(State::connecting(event.text));
            }
            break;
        case Kind::Status:
            m_status = std::move(event.status);
            Q_EMIT statusChanged();
            if (!m_state.isListening()) {
                setState(State::listening());
            }
            break;
        case Kind::Spectrum:
            m_spectrum = std::move(event.levels);
            ++m_waterfallRevision;
            Q_EMIT spectrumChanged();
            Q_EMIT waterfallRevisionChanged();
            break;
        case Kind::WaterfallMoved:
            ++m_waterfallRevision;
            Q_EMIT waterfallRevisionChanged();
            break;
        case Kind::Kbps:
            m_kbps = event.value;
            Q_EMIT kbpsChanged();
            break;
        case Kind::IqSeconds:
            m_iqSeconds = event.value;
            Q_EMIT iqSecondsChanged();
            break;
        case Kind::IqSaved:
            m_iqSaved = event.text;
            Q_EMIT iqSavedChanged();
            break;
        case Kind::StartAudio:
            if (!m_stopped) {
                m_outputStarted = true;
                startOutput(false);
            }
            break;
        case Kind::StopAudio:
            m_output->stop();
            m_audioRetry->stop();
            if (m_audioFailure) {
                setAudioFailure(std::nullopt);
            }
            break;
        case Kind::RetryScheduled:
            Q_EMIT reconnectScheduled(event.retries, event.delayMs);
            break;
        case Kind::Opened:
            Q_EMIT streamOpened(event.httpStatus);
            break;
    }
}

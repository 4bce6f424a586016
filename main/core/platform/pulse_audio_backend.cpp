// SPDX-License-Identifier: MIT
#include "core/platform/pulse_audio_backend.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include <pulse/pulseaudio.h>
#include <pulse/rtclock.h>

namespace {

const QString kNoDevice = QStringLiteral("No audio output device is available.");
const QString kNotOpened = QStringLiteral("The audio output could not be opened.");
const QString kNoAnswer = QStringLiteral("The sound server does not answer.");
// A stream that played and then failed: the server went away, or dropped the output.
const QString kLost = QStringLiteral("The audio output stopped working.");
// A stream whose server stopped asking for sound while the connection stays open.
const QString kStalled = QStringLiteral("The sound server stopped answering.");

// Why a connection or stream that never played failed.
QString openFailure(int error) {
    switch (error) {
        case PA_ERR_CONNECTIONREFUSED:
        case PA_ERR_NOENTITY:
            return kNoDevice;
        case PA_ERR_TIMEOUT:
            return kNoAnswer;
        default:
            return kNotOpened;
    }
}

constexpr size_t kScratchFrames = 8192;
// A watch that finds the time up looks once more this much later, after the loop has read what
// waits on its socket: the loop runs its timers before its reads, so when its thread could not
// run for a while, requests waiting unread would otherwise pass for none.
constexpr pa_usec_t kRecheckUs = 20'000;

constexpr pa_usec_t usec(int ms) {
    return static_cast<pa_usec_t>(ms) * 1000;
}

}  // namespace

// One start's connection. Its callbacks run on the main loop's thread with the loop's lock held;
// the owner's thread takes the lock only to tell them to stand down.
struct PulseAudioBackend::Connection {
    PulseAudioBackend* backend = nullptr;
    RenderFunction render;
    int sampleRate = 0;
    std::vector<float> scratch = std::vector<float>(kScratchFrames);
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;
    pa_time_event* watch = nullptr;
    bool stopping = false;  // set by stop(): no more reports
    bool playing = false;   // the stream was ready
    bool failed = false;    // told once; nothing is rendered after it
    // On the loop's clock (pa_rtclock_now): the start, and the latest time the stream became
    // ready or the server asked for sound.
    pa_usec_t startedAt = 0;
    pa_usec_t lastProgress = 0;
    int requests = 0;      // the server's requests for sound, counted up to 2
    bool suspect = false;  // the last watch found the time up
    std::atomic<double> latency{0.0};

    void fail(const QString& message) {
        if (stopping || failed) {
            return;
        }
        failed = true;
        backend->reportFailure(message);
    }

    void dropWatch() {
        if (watch) {
            pa_threaded_mainloop_get_api(loop)->time_free(watch);
            watch = nullptr;
        }
    }

    // Why the output has not played, or stopped playing, by `now`; empty while it is fine.
    QString overdue(pa_usec_t now) const {
        if (!playing) {
            return now - startedAt >= usec(kOpenTimeoutMs) ? kNoAnswer : QString();
        }
        const pa_usec_t allowed = requests >= 2 ? usec(kStallMs) : usec(kOpenTimeoutMs);
        return now - lastProgress >= allowed ? kStalled : QString();
    }

    void openStream() {
        pa_sample_spec spec{};
        spec.format = PA_SAMPLE_FLOAT32NE;
        spec.rate = static_cast<uint32_t>(sampleRate);
        spec.channels = 1;
        stream = pa_stream_new(context, "Sondrelix", &spec, nullptr);
        if (!stream) {
            fail(openFailure(pa_context_errno(context)));
            return;
        }
        pa_stream_set_state_callback(stream, &Connection::onStreamState, this);
        pa_stream_set_write_callback(stream, &Connection::onWrite, this);
        pa_buffer_attr attr{};
        attr.maxlength = static_cast<uint32_t>(-1);
        attr.tlength = static_cast<uint32_t>(
            pa_usec_to_bytes(static_cast<pa_usec_t>(kTargetLatencyMs) * 1000, &spec));
        attr.prebuf = static_cast<uint32_t>(-1);
        attr.minreq = static_cast<uint32_t>(-1);
        attr.fragsize = static_cast<uint32_t>(-1);
        const QByteArray& sink = backend->m_sinkName;
        if (pa_stream_connect_playback(stream, sink.isEmpty() ? nullptr : sink.constData(), &attr,
                                       PA_STREAM_ADJUST_LATENCY, nullptr, nullptr)
            < 0) {
            fail(openFailure(pa_context_errno(context)));
        }
    }

    static void onContextState(pa_context* context, void* data) {
        auto* self = static_cast<Connection*>(data);
        switch (pa_context_get_state(context)) {
            case PA_CONTEXT_READY:
                if (!self->stopping && !self->failed && !self->stream) {
                    self->openStream();
                }
                break;
            case PA_CONTEXT_FAILED:
            case PA_CONTEXT_TERMINATED:
                self->fail(self->playing ? kLost : openFailure(pa_context_errno(context)));
                break;
            default:
                break;
        }
    }

    static void onStreamState(pa_stream* stream, void* data) {
        auto* self = static_cast<Connection*>(data);
        switch (pa_stream_get_state(stream)) {
            case PA_STREAM_READY: {
                self->playing = true;
                self->lastProgress = pa_rtclock_now();
                const pa_buffer_attr* granted = pa_stream_get_buffer_attr(stream);
                if (granted && self->sampleRate > 0) {
                    self->latency.store(
                        static_cast<double>(granted->tlength)
                            / (sizeof(float) * static_cast<double>(self->sampleRate)),
                        std::memory_order_relaxed);
                }
                break;
            }
            case PA_STREAM_FAILED:
            case PA_STREAM_TERMINATED:
                self->fail(self->playing ? kLost : openFailure(pa_context_errno(self->context)));
                break;
            default:
                break;
        }
    }

    static void onWrite(pa_stream* stream, size_t bytes, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (self->stopping || self->failed) {
            return;
        }
        self->lastProgress = pa_rtclock_now();
        self->requests = std::min(self->requests + 1, 2);
        size_t frames = bytes / sizeof(float);
        while (frames > 0) {
            const size_t n = std::min(frames, self->scratch.size());
            self->render(self->scratch.data(), n);
            pa_stream_write(stream, self->scratch.data(), n * sizeof(float), nullptr, 0,
                            PA_SEEK_RELATIVE);
            frames -= n;
        }
    }

    // Every kWatchMs on the loop's thread, until the output fails or stops: a server that does
    // not let the stream play, or stops asking for sound, never answers anything else either.
    static void onWatch(pa_mainloop_api*, pa_time_event* event, const struct timeval*, void* data) {
        auto* self = static_cast<Connection*>(data);
        if (self->stopping || self->failed) {
            return;
        }
        const pa_usec_t now = pa_rtclock_now();
        const QString problem = self->overdue(now);
        if (problem.isEmpty()) {
            self->suspect = false;
            pa_context_rttime_restart(self->context, event, now + usec(kWatchMs));
            return;
        }
        if (self->suspect) {
            self->fail(problem);
            return;
        }
        self->suspect = true;
        pa_context_rttime_restart(self->context, event, now + kRecheckUs);
    }

    // With the loop's thread stopped (or never started).
    void close() {
        dropWatch();
        if (stream) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_write_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
            stream = nullptr;
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
            context = nullptr;
        }
        if (loop) {
            pa_threaded_mainloop_free(loop);
            loop = nullptr;
        }
    }
};

PulseAudioBackend::PulseAudioBackend(QByteArray sinkName) : m_sinkName(std::move(sinkName)) {}

PulseAudioBackend::~PulseAudioBackend() {
    stop();
}

bool PulseAudioBackend::start(RenderFunction render, int sampleRate, QString* error) {
    if (m_connection) {
        return true;
    }
    auto fail = [&](const QString& message) {
        if (error) {
            *error = message;
        }
        return false;
    };
    if (sampleRate <= 0) {
        return fail(
            QStringLiteral("The audio output does not accept %1 Hz mono sound.").arg(sampleRate));
    }
    auto connection = std::make_unique<Connection>();
    connection->backend = this;
    connection->render = std::move(render);
    connection->sampleRate = sampleRate;
    connection->loop = pa_threaded_mainloop_new();
    if (!connection->loop) {
        return fail(kNotOpened);
    }
    pa_mainloop_api* api = pa_threaded_mainloop_get_api(connection->loop);
    pa_proplist* properties = pa_proplist_new();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Sondrelix");
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "sondrelix");
    connection->context = pa_context_new_with_proplist(api, "Sondrelix", properties);
    pa_proplist_free(properties);
    if (!connection->context) {
        connection->close();
        return fail(kNotOpened);
    }
    // The loop's thread does not run yet: nothing here waits for the server. Connecting to a
    // socket nobody listens on fails at once; a server that listens answers on the loop's thread.
    if (pa_context_connect(connection->context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0
        || pa_context_get_state(connection->context) == PA_CONTEXT_FAILED) {
        connection->close();
        return fail(kNoDevice);
    }
    pa_context_set_state_callback(connection->context, &Connection::onContextState,
                                  connection.get());
    connection->startedAt = pa_rtclock_now();
    connection->watch =
        pa_context_rttime_new(connection->context, connection->startedAt + usec(kWatchMs),
                              &Connection::onWatch, connection.get());
    if (pa_threaded_mainloop_start(connection->loop) < 0) {
        connection->close();
        return fail(kNotOpened);
    }
    m_connection = std::move(connection);
    return true;
}

void PulseAudioBackend::stop() {
    if (!m_connection) {
        return;
    }
    std::unique_ptr<Connection> connection = std::move(m_connection);
    pa_threaded_mainloop_lock(connection->loop);
    connection->stopping = true;
    pa_threaded_mainloop_unlock(connection->loop);
    // Joins the loop's thread: it never waits for the server, only for its own callbacks.
    pa_threaded_mainloop_stop(connection->loop);
    connection->close();
}

bool PulseAudioBackend::isRunning() const {
    return m_connection != nullptr;
}

double PulseAudioBackend::latency() const {
    return m_connection ? m_connection->latency.load(std::memory_order_relaxed) : 0.0;
}

std::unique_ptr<AudioBackend> makeDefaultAudioBackend() {
    return std::make_unique<PulseAudioBackend>();
}

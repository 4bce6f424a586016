// SPDX-License-Identifier: MIT
#include "ui/station/clip_player.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QElapsedTimer>
#include <QPointer>
#include <QTimer>

#include "core/common/queued_call.h"
#include "core/library/media_decoder.h"
#include "core/platform/audio_backend.h"
#include "td_ring.h"

namespace {

constexpr int kSampleRate = MediaDecoder::kSampleRate;
// How far the decoder may run ahead of the output: 5.5 s at 48 kHz.
constexpr size_t kRingFloats = 1 << 18;
constexpr int kTickMs = 50;
// How long past its latency an output that stopped taking sound is waited for at the end.
constexpr int kDrainSlackMs = 500;

// One clip on its way to the output: a thread fetches and decodes it into a ring, the output's
// thread renders from the ring. The owner (main thread) asks whether it has all been rendered or
// why it failed.
class ClipStream {
public:
    explicit ClipStream(const QUrl& url)
        : m_source(url.isLocalFile() ? url.toLocalFile() : url.toString(QUrl::FullyEncoded)),
          m_ring(td_ring_create(kRingFloats)) {}
    bool hasRing() const { return m_ring != nullptr; }
    // Starts fetching and decoding.
    void begin() {
        m_thread = std::thread([this] { feed(); });
    }
    // The output must have stopped rendering first.
    ~ClipStream() {
        m_cancel.store(true, std::memory_order_release);
        m_wake.notify_all();
        if (m_thread.joinable()) {
            m_thread.join();
        }
        td_ring_destroy(m_ring);
    }
    ClipStream(const ClipStream&) = delete;
    ClipStream& operator=(const ClipStream&) = delete;

    // The output's thread: all `frames`, silence while the decoder lags and after the end.
    void render(float* out, size_t frames) {
        const size_t got = td_ring_read(m_ring, out, frames);
        std::fill(out + got, out + frames, 0.0f);
        if (got < frames && m_fed.load(std::memory_order_acquire)
            && td_ring_available(m_ring) == 0) {
            m_afterEnd.fetch_add(frames - got, std::memory_order_relaxed);
            m_ended.store(true, std::memory_order_release);
        }
    }

    // The whole clip has been rendered.
    bool hasEnded() const { return m_ended.load(std::memory_order_acquire); }
    // Seconds of silence rendered after the end.
    double silenceAfterEnd() const {
        return static_cast<double>(m_afterEnd.load(std::memory_order_relaxed)) / kSampleRate;
    }
    std::optional<QString> failure() const {
        std::lock_guard lock(m_mutex);
        return m_failure;
    }

private:
    void feed() {
        QString why;
        std::unique_ptr<MediaDecoder> decoder = MediaDecoder::open(m_source, m_cancel, &why);
        if (!decoder) {
            setFailure(why);
            return;
        }
        std::vector<float> block;
        size_t sent = 0;
        while (!m_cancel.load(std::memory_order_acquire)) {
            if (sent == block.size()) {
                block.clear();
                sent = 0;
                if (!decoder->next(block)) {
                    if (!decoder->error().isEmpty()) {
                        setFailure(decoder->error());
                    } else {
                        m_fed.store(true, std::memory_order_release);
                    }
                    return;
                }
            }
            // Seen from here the room only grows (the output reads), so this much always fits.
            const uint64_t room = td_ring_capacity(m_ring) - td_ring_available(m_ring);
            const size_t n = static_cast<size_t>(std::min<uint64_t>(room, block.size() - sent));
            sent += td_ring_write(m_ring, block.data() + sent, n);
            if (sent < block.size()) {
                std::unique_lock lock(m_mutex);
                m_wake.wait_for(lock, std::chrono::milliseconds(20),
                                [this] { return m_cancel.load(std::memory_order_acquire); });
            }
        }
    }

    void setFailure(const QString& why) {
        if (m_cancel.load(std::memory_order_acquire)) {
            return;  // a cancel is not a failure
        }
        std::lock_guard lock(m_mutex);
        m_failure = QStringLiteral("The recording could not be fetched or read (%1).").arg(why);
    }

    const QString m_source;
    td_ring* m_ring;
    std::atomic<bool> m_cancel{false};
    std::atomic<bool> m_fed{false};    // the decoder reached the end
    std::atomic<bool> m_ended{false};  // the output rendered everything decoded
    std::atomic<uint64_t> m_afterEnd{0};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<QString> m_failure;
    std::thread m_thread;
};

class MediaClipPlayback : public ClipPlayback {
public:
    explicit MediaClipPlayback(std::unique_ptr<AudioBackend> backend)
        : m_backend(backend ? std::move(backend) : makeDefaultAudioBackend()) {
        m_context = std::make_unique<QObject>();
        m_tick.setInterval(kTickMs);
        QObject::connect(&m_tick, &QTimer::timeout, m_context.get(), [this] { tick(); });
        m_backend->setFailureHandler([this](const QString& message) {
            queuedCall(m_context.get(),
                       [this, run = m_run.load(std::memory_order_acquire), message] {
                           if (run == m_run.load(std::memory_order_acquire) && m_stream) {
                               finish(message);
                           }
                       });
        });
    }
    ~MediaClipPlayback() override { stop(); }

    void play(const QUrl& url, std::function<void()> ended,
              std::function<void(const QString&)> failed) override {
        stop();
        m_ended = std::move(ended);
        m_failed = std::move(failed);
        m_run.fetch_add(1, std::memory_order_acq_rel);
        // The output first: without one there is nothing to fetch the clip for.
        auto stream = std::make_unique<ClipStream>(url);
        if (!stream->hasRing()) {
            finish(QStringLiteral("There is not enough memory to play the recording."));
            return;
        }
        ClipStream* raw = stream.get();
        QString error;
        if (!m_backend->start([raw](float* out, size_t frames) { raw->render(out, frames); },
                              kSampleRate, &error)) {
            stream.reset();
            finish(error.isEmpty() ? QStringLiteral("The audio output did not start.") : error);
            return;
        }
        m_stream = std::move(stream);
        m_stream->begin();
        m_sinceEnd.invalidate();
        m_tick.start();
    }

    void stop() override {
        m_tick.stop();
        m_backend->stop();
        m_stream.reset();
        m_ended = nullptr;
        m_failed = nullptr;
    }

private:
    void tick() {
        if (!m_stream) {
            return;
        }
        if (auto failure = m_stream->failure()) {
            finish(*failure);
            return;
        }
        if (!m_stream->hasEnded()) {
            return;
        }
        // The end is heard once the output has played what it held past the last sample; an
        // output that stopped taking sound is given its latency and a little more by the clock.
        if (!m_sinceEnd.isValid()) {
            m_sinceEnd.start();
        }
        const double latency = m_backend->latency();
        if (m_stream->silenceAfterEnd() >= latency
            || m_sinceEnd.elapsed() >= static_cast<qint64>(latency * 1000) + kDrainSlackMs) {
            finish(std::nullopt);
        }
    }

    // Ends the playback and tells the owner how: played to its end, or why not.
    void finish(const std::optional<QString>& failure) {
        auto ended = std::move(m_ended);
        auto failed = std::move(m_failed);
        stop();
        if (failure && failed) {
            failed(*failure);
        } else if (!failure && ended) {
            ended();
        }
    }

    std::unique_ptr<AudioBackend> m_backend;
    std::unique_ptr<ClipStream> m_stream;
    std::function<void()> m_ended;
    std::function<void(const QString&)> m_failed;
    QTimer m_tick;
    QElapsedTimer m_sinceEnd;  // valid once a tick has seen the whole clip rendered
    // Moves on at every play; a failure report of the output names the play it ended.
    std::atomic<uint64_t> m_run{0};
    // Queued reports are dropped once the playback is gone.
    std::unique_ptr<QObject> m_context;
};

}  // namespace

std::unique_ptr<ClipPlayback> makeMediaClipPlayback(std::unique_ptr<AudioBackend> backend) {
    return std::make_unique<MediaClipPlayback>(std::move(backend));
}

ClipPlayer::ClipPlayer(std::unique_ptr<ClipPlayback> playback, QObject* parent)
    : QObject(parent), m_playback(std::move(playback)) {}

ClipPlayer::~ClipPlayer() {
    if (m_playback) {
        m_playback->stop();
    }
}

void ClipPlayer::toggle(const QUrl& url) {
    if (m_url == url && m_playing) {
        stop();
        return;
    }
    stop();
    m_url = url;
    m_playing = true;
    m_problem.clear();
    const int generation = ++m_generation;
    QPointer<ClipPlayer> self(this);
    m_playback->play(
        url,
        [self, generation] {
            if (self && self->m_generation == generation && self->m_playing) {
                self->m_playing = false;
                Q_EMIT self->changed();
            }
        },
        [self, generation](const QString& why) {
            if (self && self->m_generation == generation && self->m_playing) {
                self->m_playing = false;
                self->m_problem = why;
                Q_EMIT self->changed();
            }
        });
    Q_EMIT changed();
}

void ClipPlayer::stop() {
    ++m_generation;
    m_playback->stop();
    if (m_playing) {
        m_playing = false;
        Q_EMIT changed();
    }
}

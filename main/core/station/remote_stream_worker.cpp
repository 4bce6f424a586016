// SPDX-License-Identifier: MIT
#include "core/station/remote_stream_worker.h"

#include <cerrno>
#include <cmath>

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <fcntl.h>
#include <unistd.h>

#include "core/library/sigmf_writer.h"
#include "core/platform/app_paths.h"
#include "core/signal/audio_output.h"
#include "core/station/stream_frames.h"

namespace {

// A refusal's body is read for its "error" text only.
constexpr qsizetype kMaxErrorBody = 64 * 1024;
// Playback starts once this much audio waits: 250 ms at 48 kHz, kept as the cushion that
// rides out the network's jitter (the start keeps it rather than emptying the ring).
constexpr uint64_t kStartSamples = 12'000;

// write() may take only part of the data: of 1000 bytes it may store 600, and the next round
// offers the other 400. A signal's interruption is retried; another error returns false and leaves
// what was already written in the file.
bool writeAll(int fd, const uint8_t* data, size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

RemoteStreamWorker::RemoteStreamWorker(std::shared_ptr<StreamLink> link, StationTiming timing,
                                       QString stationName)
    : m_link(std::move(link)),
      m_timing(timing),
      m_stationName(std::move(stationName)),
      m_rate(timing.rateInterval, std::chrono::steady_clock::now()),
      m_follower(timing.spectrumInterval) {
    m_network = new QNetworkAccessManager(this);
    StationAPI::configure(*m_network);
    m_idle.setSingleShot(true);
    m_lifetime.setSingleShot(true);
    m_retry.setSingleShot(true);
    // Silence on the stream: onData() restarts this timer with every chunk. The flag is set before
    // abort(), because abort() can emit finished() before it returns and onFinished() then reads
    // the flag to choose the text.
    connect(&m_idle, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_timedOut = true;
            m_reply->abort();
        }
    });
    // Unlike m_idle, this one is not restarted by data, so even a stream that keeps delivering is
    // replaced once streamLifetime has passed.
    connect(&m_lifetime, &QTimer::timeout, this, [this] {
        if (m_reply) {
            m_timedOut = true;
            m_reply->abort();
        }
    });
    connect(&m_retry, &QTimer::timeout, this, [this] {
        if (!m_stopped) {
            connectStream();
        }
    });
}

// A recording still open here gets its metadata and its IqSaved event as with a FinishIq command.
RemoteStreamWorker::~RemoteStreamWorker() {
    dropReply();
    finishIq();
}

void RemoteStreamWorker::drainCommands() {
    for (StreamCommand& command : m_link->takeCommands()) {
        switch (command.kind) {
            case StreamCommand::Kind::Connect:
                m_request = std::move(command.request);
                // After a stop, a refusal or an "ended" report the request is still stored, but no
                // stream is opened for it.
                if (!m_stopped) {
                    connectStream();
                }
                break;
            case StreamCommand::Kind::SetRequest:
                m_request = std::move(command.request);
                break;
            case StreamCommand::Kind::OpenIq:
                openIq(command);
                break;
            case StreamCommand::Kind::FinishIq:
                finishIq();
                break;
            case StreamCommand::Kind::Stop:
                stop();
                break;
        }
    }
}

void RemoteStreamWorker::dropReply() {
    m_idle.stop();
    m_lifetime.stop();
    if (!m_reply) {
        return;
    }
    // m_reply is null before abort() runs, so a handler entered meanwhile sees no current stream.
    // Deletion is deferred because this can run inside one of the reply's own signals, as in
    // onFinished().
    QNetworkReply* reply = std::exchange(m_reply, nullptr);
    // Nothing of a replaced stream reaches the new one.
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

// Replaces whatever stream is open or waiting to be retried. Bytes of a half-received frame are
// dropped with it, or they would be joined to the start of the new stream. m_retries stays as it
// is, and an I/Q file stays open, so a recording continues across a reconnection.
void RemoteStreamWorker::connectStream() {
    m_retry.stop();
    dropReply();
    m_framer.clear();
    m_httpStatus.reset();
    m_errorBody.clear();
    m_timedOut = false;
    m_broken = false;
    if (!m_request) {
        return;
    }
    m_reply = m_network->get(m_request->request);
    connect(m_reply, &QNetworkReply::metaDataChanged, this, &RemoteStreamWorker::onHead);
    connect(m_reply, &QNetworkReply::readyRead, this, &RemoteStreamWorker::onData);
    connect(m_reply, &QNetworkReply::finished, this, &RemoteStreamWorker::onFinished);
    m_idle.start(m_timing.streamIdle);
    m_lifetime.start(m_timing.streamLifetime);
}

void RemoteStreamWorker::onHead() {
    const QVariant status = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The first valid status wins. onData() and onFinished() call this too, in case they run
    // before the head was noted.
    if (!status.isValid() || m_httpStatus) {
        return;
    }
    m_httpStatus = status.toInt();
    // Only an accepted stream resets the count: after failures 1, 2 and 3, a 200 makes the next
    // loss wait retryDelay(1) again, while a refused attempt keeps the count growing.
    if (*m_httpStatus == 200) {
        m_retries = 0;
    }
    post(StreamEvent::opened(*m_httpStatus));
}

void RemoteStreamWorker::onData() {
    if (!m_reply) {
        return;
    }
    m_idle.start(m_timing.streamIdle);
    if (!m_httpStatus) {
        onHead();
    }
    const QByteArray chunk = m_reply->readAll();
    // The body is gathered up to kMaxErrorBody: with 60 KiB held, at most 4 KiB of this chunk is
    // added. onFinished() evaluates it once the answer is complete.
    if (m_httpStatus && *m_httpStatus != 200) {
        // The station's refusal: only its "error" text matters.
        m_errorBody += chunk.left(kMaxErrorBody - m_errorBody.size());
        return;
    }
    if (const auto kbps =
            m_rate.add(static_cast<size_t>(chunk.size()), std::chrono::steady_clock::now())) {
        post(StreamEvent::kbps(*kbps));
    }
    // One chunk may complete several frames or none; handleFrame() runs inside this call for each
    // complete one, and the framer holds the remainder for the next chunk.
    const bool whole = m_framer.push(
        std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(chunk.constData()),
                                 static_cast<size_t>(chunk.size())),
        [this](uint8_t type, std::span<const uint8_t> payload) { handleFrame(type, payload); });
    if (!whole && m_reply) {
        // A frame no station sends: the stream is broken; start over.
        m_broken = true;
        m_reply->abort();
    }
}

void RemoteStreamWorker::onFinished() {
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    // A reply that is no longer the current one must not schedule a retry over its successor.
    if (!reply || reply != m_reply) {
        return;
    }
    if (!m_httpStatus) {
        onHead();
    }
    // The rest of the body has to be read before dropReply(), which gives up m_reply.
    m_errorBody += m_reply->readAll().left(kMaxErrorBody - m_errorBody.size());
    const std::optional<int> status = m_httpStatus;
    const bool timedOut = m_timedOut;
    dropReply();
    if (m_stopped) {
        return;
    }
    // A refusal needs both a status other than 200 and a body: a 403 with text ends the session,
    // while a 502 with an empty body, or no answer at all, is retried.
    if (status && *status != 200 && !m_errorBody.isEmpty()) {
        endRefused(*status, m_errorBody);
        return;
    }
    scheduleRetry(timedOut);
}

// Without a readable error text the listener sees, for example, "The station refused (403)."
// Setting m_stopped also keeps later Connect commands from opening a stream.
void RemoteStreamWorker::endRefused(int status, const QByteArray& body) {
    const QString text = StationAPI::errorText(body).value_or(
        QStringLiteral("The station refused (") + QString::number(status) + QStringLiteral(")."));
    m_stopped = true;
    post(StreamEvent::newState(RemoteListenerState::ended(text)));
}

void RemoteStreamWorker::scheduleRetry(bool timedOut) {
    // Counted before the delay is asked for, so the first retry uses retryDelay(1), not
    // retryDelay(0).
    ++m_retries;
    const auto delay = m_timing.retryDelay(m_retries);
    post(StreamEvent::newState(RemoteListenerState::reconnecting(
        (timedOut ? QStringLiteral("The station stopped answering")
                  : QStringLiteral("Connection lost"))
        + QStringLiteral(". Trying again\u2026"))));
    post(StreamEvent::retryScheduled(m_retries, static_cast<int>(delay.count())));
    m_retry.start(delay);
}

void RemoteStreamWorker::handleFrame(uint8_t type, std::span<const uint8_t> payload) {
    switch (type) {
        case StreamFrames::kStatus:
            onStatus(payload);
            break;
        case StreamFrames::kSpectrum:
            onSpectrum(payload);
            break;
        case StreamFrames::kAudio:
            onAudio(payload);
            break;
        case StreamFrames::kIq:
            onIq(payload);
            break;
        default:
            break;  // a frame this client does not know
    }
}

void RemoteStreamWorker::onStatus(std::span<const uint8_t> payload) {
    auto report = StreamFrames::readStatus(payload);
    if (!report) {
        return;
    }
    switch (report->kind) {
        case StreamFrames::StatusReport::Kind::Ended:
            // The reply is left alone, as this runs inside onData(). When it finishes,
            // onFinished() drops it and m_stopped prevents a retry.
            m_stopped = true;
            m_retry.stop();
            post(StreamEvent::stopAudio());
            post(StreamEvent::newState(RemoteListenerState::ended(report->message)));
            break;
        case StreamFrames::StatusReport::Kind::Starting:
            post(StreamEvent::starting(report->message));
            break;
        case StreamFrames::StatusReport::Kind::Report:
            m_receiver = report->status.receiver;
            // Done before the report is posted, so the listener learns of a moved waterfall before
            // it sees the new frequencies.
            followCapture(report->status);
            post(StreamEvent::statusReport(std::move(report->status)));
            break;
    }
}

void RemoteStreamWorker::followCapture(const RemoteStatus& status) {
    // The spectrum rows span the station's capture: `rate` around its centre (the tuned
    // frequency when the station names none). A retune that moves the capture a little moves
    // the rows drawn so far with it; one to another band, or another rate, clears them.
    const double centre = status.centre > 0.0 ? status.centre : status.freq;
    bool moved = false;
    {
        std::lock_guard lock(m_link->waterfallMutex);
        // The row's lower edge and width are passed: a centre of 100 MHz at 2.4 MHz gives 98.8 MHz
        // and 2.4 MHz.
        moved = m_link->waterfall.follow(centre - status.rate / 2.0, status.rate);
    }
    if (moved) {
        post(StreamEvent::waterfallMoved());
    }
}

void RemoteStreamWorker::onSpectrum(std::span<const uint8_t> payload) {
    if (!StreamFrames::readSpectrum(payload, m_levels)) {
        return;
    }
    // Every readable row goes through the follower and into the waterfall; its answer only limits
    // how often the levels are also published to the listener.
    const bool publish = m_follower.accept(m_levels, std::chrono::steady_clock::now());
    {
        // The floor and ceiling are set under the same lock as the push and ahead of it, so this
        // row is drawn with the range just computed from it.
        std::lock_guard lock(m_link->waterfallMutex);
        m_link->waterfall.setFloorDb(m_follower.floorDb());
        m_link->waterfall.setCeilDb(m_follower.ceilDb());
        m_link->waterfall.push(m_levels);
    }
    if (publish) {
        post(StreamEvent::spectrum(m_levels));
    }
}

void RemoteStreamWorker::onAudio(std::span<const uint8_t> payload) {
    // The gain is read once per frame, so a volume change applies from the next one. Relaxed order
    // suffices because no other data depends on this value.
    if (!m_audio.decode(payload, m_link->gain.load(std::memory_order_relaxed), m_samples)) {
        return;
    }
    AudioOutput* output = m_link->output;
    if (!output) {
        return;
    }
    output->push(m_samples);
    // Samples gather in the output before it runs. The flag is not cleared on reconnection, so the
    // start is asked for once and not again for each new stream.
    if (!m_startRequested && output->buffered() >= kStartSamples) {
        m_startRequested = true;
        post(StreamEvent::startAudio());
    }
}

void RemoteStreamWorker::onIq(std::span<const uint8_t> payload) {
    const auto frame = StreamFrames::readIq(payload);
    // Frames that arrive before OpenIq or after FinishIq are dropped here.
    if (!frame || !m_iqFd.isOpen()) {
        return;
    }
    // A failed write is not fatal: the recording goes on and the time still counts the pairs.
    writeAll(m_iqFd.get(), frame->samples.data(), frame->samples.size());
    m_iqPairs += static_cast<std::int64_t>(frame->pairs());
    // An unusable rate keeps the previous one. At 240000 pairs per second, 480000 pairs give 2.0
    // seconds; the lower bound of 1.0 below avoids dividing by zero while no rate is known.
    if (std::isfinite(frame->pairRate) && frame->pairRate > 0.0) {
        m_iqRate = frame->pairRate;
    }
    post(StreamEvent::iqSeconds(static_cast<double>(m_iqPairs) / std::max(1.0, m_iqRate)));
}

void RemoteStreamWorker::openIq(StreamCommand& command) {
    // Must come first: it describes the previous recording from the very fields overwritten below.
    finishIq();
    m_iqFd = std::move(command.iqFd);
    m_iqPath = command.iqPath;
    m_iqKind = command.iqKind;
    m_iqCentre = command.iqCentre;
    m_iqStart = command.iqStart;
    m_iqPairs = 0;
}

// Can be called repeatedly: closing the descriptor makes the next call return at once, so one
// recording gets its metadata once. The data file is closed before it is described.
void RemoteStreamWorker::finishIq() {
    if (!m_iqFd.isOpen()) {
        return;
    }
    m_iqFd.reset();
    if (m_iqPath.isEmpty()) {
        return;  // a file without a name has nothing to describe
    }
    const bool wide = m_iqKind == RemoteIQKind::Wide;
    SigMF::Description meta;
    meta.datatype = wide ? QStringLiteral("ci8") : QStringLiteral("ci16_le");
    // The nominal rate of the kind stands in when no frame has brought a usable one.
    meta.sampleRate = m_iqRate > 0.0 ? m_iqRate : (wide ? 2'400'000.0 : 240'000.0);
    meta.centerHz = m_iqCentre;
    meta.started = m_iqStart;
    meta.startedWithMs = false;
    meta.hw = m_receiver;
    meta.recorder = QStringLiteral("Sondrelix ") + AppInfo::version() + QStringLiteral(" from ")
                    + m_stationName;
    meta.description = QStringLiteral("Recorded remotely from a Sondrelix Station");
    SigMF::writeMeta(m_iqPath, meta);
    post(StreamEvent::iqSaved(m_iqPath));
}

// dropReply() disconnects before aborting, so onFinished() does not run and no retry follows. An
// open I/Q file is not touched: a FinishIq command or the destructor completes it.
void RemoteStreamWorker::stop() {
    m_stopped = true;
    m_retry.stop();
    dropReply();
    m_framer.clear();
}

// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <QDateTime>
#include <QString>

#include "core/common/unique_fd.h"
#include "core/signal/waterfall_buffer.h"
#include "core/station/remote_listener_types.h"
#include "core/station/station_api.h"

class AudioOutput;
class QObject;

// Orders from the listener (main thread) to its stream thread.
struct StreamCommand {
    enum class Kind {
        Connect,     // (re)open the stream with `request`
        SetRequest,  // the request later reconnections use
        OpenIq,      // write I/Q frames to `iqFd` from now on
        FinishIq,    // close the I/Q file and write its metadata
        Stop,        // end for good: no reconnection
    };
    Kind kind = Kind::Stop;
    std::optional<StationAPI::Request> request{};
    UniqueFd iqFd{};  // closed wherever the command ends, carried out or not
    QString iqPath{};
    RemoteIQKind iqKind = RemoteIQKind::Narrow;
    double iqCentre = 0.0;
    QDateTime iqStart{};

    // (Every member has an initializer, so a factory names only what it sets.)
    static StreamCommand connect(StationAPI::Request request) {
        return {.kind = Kind::Connect, .request = std::move(request)};
    }
    static StreamCommand setRequest(StationAPI::Request request) {
        return {.kind = Kind::SetRequest, .request = std::move(request)};
    }
    // `file` is the data file at `path`; `centre` (Hz) and `start` go into its metadata.
    static StreamCommand openIq(UniqueFd file, QString path, RemoteIQKind kind, double centre,
                                QDateTime start) {
        return {.kind = Kind::OpenIq,
                .iqFd = std::move(file),
                .iqPath = std::move(path),
                .iqKind = kind,
                .iqCentre = centre,
                .iqStart = std::move(start)};
    }
    static StreamCommand finishIq() { return {.kind = Kind::FinishIq}; }
    static StreamCommand stop() { return {.kind = Kind::Stop}; }
};

// Results from the stream thread to the listener, applied in the order they were made.
struct StreamEvent {
    enum class Kind {
        State,           // `state` (reconnecting or ended)
        Starting,        // the station is starting: connecting(`text`) unless listening
        Status,          // a status report: publish `status`, listening
        Spectrum,        // publish `levels`
        WaterfallMoved,  // the rows drawn so far were cleared or moved to follow the capture
        Kbps,            // `value`
        IqSeconds,       // `value`
        IqSaved,         // `text` is the data file
        StartAudio,      // enough audio waits: start the output
        StopAudio,       // the station ended the stream
        RetryScheduled,  // `retries`, `delayMs`
        Opened,          // an answer head with `httpStatus`
    };
    Kind kind = Kind::State;
    RemoteListenerState state{};
    QString text{};
    RemoteStatus status{};
    std::vector<float> levels{};
    double value = 0.0;
    int retries = 0;
    int delayMs = 0;
    int httpStatus = 0;

    // (Every member has an initializer, so a factory names only what it sets.)
    static StreamEvent newState(RemoteListenerState state) {
        return {.kind = Kind::State, .state = std::move(state)};
    }
    static StreamEvent starting(QString text) {
        return {.kind = Kind::Starting, .text = std::move(text)};
    }
    static StreamEvent statusReport(RemoteStatus status) {
        return {.kind = Kind::Status, .status = std::move(status)};
    }
    static StreamEvent spectrum(std::vector<float> levels) {
        return {.kind = Kind::Spectrum, .levels = std::move(levels)};
    }
    static StreamEvent waterfallMoved() { return {.kind = Kind::WaterfallMoved}; }
    static StreamEvent kbps(double value) { return {.kind = Kind::Kbps, .value = value}; }
    static StreamEvent iqSeconds(double value) { return {.kind = Kind::IqSeconds, .value = value}; }
    static StreamEvent iqSaved(QString path) {
        return {.kind = Kind::IqSaved, .text = std::move(path)};
    }
    static StreamEvent startAudio() { return {.kind = Kind::StartAudio}; }
    static StreamEvent stopAudio() { return {.kind = Kind::StopAudio}; }
    static StreamEvent retryScheduled(int retries, int delayMs) {
        return {.kind = Kind::RetryScheduled, .retries = retries, .delayMs = delayMs};
    }
    static StreamEvent opened(int httpStatus) {
        return {.kind = Kind::Opened, .httpStatus = httpStatus};
    }
};

// What a listener and its stream thread share. Commands and events travel through two queues
// under one mutex, so every hand-over is ordered and visible to both sides; a queued call only
// wakes the other side to drain its queue. The waterfall is guarded by its own mutex (pushes on
// the stream thread, pictures on the main thread); the volume is an atomic.
class StreamLink {
public:
    // The objects whose "drainCommands" / "drainEvents" slots are woken; null detaches.
    void attachWorker(QObject* worker);
    void attachListener(QObject* listener);

    void postCommand(StreamCommand command);
    std::deque<StreamCommand> takeCommands();
    void postEvent(StreamEvent event);
    std::deque<StreamEvent> takeEvents();

    std::mutex waterfallMutex;
    WaterfallBuffer waterfall{1024, 360};
    AudioOutput* output = nullptr;  // set before the thread starts, outlives it
    std::atomic<float> gain{0.64f};

private:
    std::mutex m_mutex;
    std::deque<StreamCommand> m_commands;
    std::deque<StreamEvent> m_events;
    QObject* m_worker = nullptr;
    QObject* m_listener = nullptr;
};

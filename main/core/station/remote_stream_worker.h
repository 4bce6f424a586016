// SPDX-License-Identifier: MIT
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QTimer>

#include "core/common/unique_fd.h"
#include "core/station/ima_adpcm.h"
#include "core/station/remote_stream_link.h"
#include "core/station/spectrum_follower.h"
#include "core/station/station_timing.h"
#include "core/station/stream_framer.h"

class QNetworkAccessManager;
class QNetworkReply;

// The listener's stream side. Lives on the thread "Station stream" and owns that thread's
// network manager: it opens the stream request, cuts the answer into frames, handles status,
// spectrum, audio and I/Q frames, writes the I/Q file, and waits (a timer, so commands are still
// served) before reconnecting with a growing delay. Reaches the listener only through the link.
class RemoteStreamWorker : public QObject {
    Q_OBJECT

public:
    RemoteStreamWorker(std::shared_ptr<StreamLink> link, StationTiming timing, QString stationName);
    ~RemoteStreamWorker() override;

public Q_SLOTS:
    void drainCommands();

private:
    void connectStream();
    void dropReply();
    void onHead();
    void onData();
    void onFinished();
    void scheduleRetry(bool timedOut);
    void endRefused(int status, const QByteArray& body);

    void handleFrame(uint8_t type, std::span<const uint8_t> payload);
    void onStatus(std::span<const uint8_t> payload);
    void onSpectrum(std::span<const uint8_t> payload);
    // Keeps the waterfall's rows under the capture a status report describes.
    void followCapture(const RemoteStatus& status);
    void onAudio(std::span<const uint8_t> payload);
    void onIq(std::span<const uint8_t> payload);
    void openIq(StreamCommand& command);
    void finishIq();
    void stop();

    void post(StreamEvent event) { m_link->postEvent(std::move(event)); }

    std::shared_ptr<StreamLink> m_link;
    StationTiming m_timing;
    QString m_stationName;

    QNetworkAccessManager* m_network = nullptr;
    QNetworkReply* m_reply = nullptr;
    std::optional<StationAPI::Request> m_request;
    QTimer m_idle;      // longest silence of the stream
    QTimer m_lifetime;  // longest life of one stream request
    QTimer m_retry;     // the wait before reconnecting
    bool m_stopped = false;
    bool m_timedOut = false;
    bool m_broken = false;
    int m_retries = 0;
    std::optional<int> m_httpStatus;
    QByteArray m_errorBody;  // the body of a refusal (capped)

    StreamFramer m_framer;
    RateMeter m_rate;
    SpectrumFollower m_follower;
    std::vector<float> m_levels;
    RemoteAudioDecoder m_audio;
    std::vector<float> m_samples;
    bool m_startRequested = false;  // the output has been asked to start
    QString m_receiver;             // from the last status report, for the I/Q metadata

    UniqueFd m_iqFd;
    QString m_iqPath;
    RemoteIQKind m_iqKind = RemoteIQKind::Narrow;
    double m_iqCentre = 0.0;
    QDateTime m_iqStart;
    std::int64_t m_iqPairs = 0;
    double m_iqRate = 0.0;  // the last finite, positive pair rate of this session
};

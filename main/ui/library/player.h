// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>

#include "core/library/recording.h"

class AudioBackend;
class PlaybackStream;

// Plays one audio recording at a time on an output of its own, so the radio keeps playing
// beside it, and publishes which recording plays, how far it has got and at what speed. Faster
// speeds keep the pitch. The position counts the sound actually rendered; a 0.05 s tick
// publishes it and stops playback once the end has been rendered and the output has played
// what it still held (its latency; stopping at once would cut that much off the clip's end).
// Main thread.
class Player : public QObject {
    Q_OBJECT

public:
    static constexpr int kTickMs = 50;
    // How long past its latency an output that stopped taking sound is waited for at the end.
    static constexpr int kDrainSlackMs = 500;

    // Null: the default output device.
    explicit Player(std::unique_ptr<AudioBackend> backend = nullptr, QObject* parent = nullptr);
    // Ends playback.
    ~Player() override;

    // ---- published ----
    std::optional<QUuid> playing() const { return m_playing; }
    double time() const { return m_time; }  // seconds into the playing file; 0 when stopped
    float rate() const { return m_rate; }
    // Why the last start failed when the output could not start, or why the output stopped
    // during playback; empty otherwise.
    QString error() const { return m_error; }
    // The playing clip is read as far ahead as it will be (to its end, or as much as the
    // read-ahead holds), so the output takes sound, not silence, for that long. For tests that
    // play the output themselves.
    bool isReadAhead() const;

    // Stops this recording when it plays, else stops whatever plays and starts it from 0. A
    // file that cannot be read plays nothing, and error() says so.
    void toggle(const Recording& recording);
    void stop();
    // Makes sure this recording plays and moves to `seconds`; time shows `seconds` at once.
    void seek(const Recording& recording, double seconds);
    // Takes effect at once, and for the next recording too.
    void setRate(float rate);

Q_SIGNALS:
    void playingChanged();
    void timeChanged();
    void rateChanged();
    void errorChanged();
    // Playback of `id` ended because its output stopped by itself (the sound server died or
    // stopped answering); `why` is what error() now says. After playingChanged.
    void playbackLost(const QUuid& id, const QString& why);

private:
    bool start(const Recording& recording, double seconds);
    void tick();
    void setError(const QString& error);
    // The output of start `run` stopped by itself: playback ends, saying why.
    void outputLost(uint64_t run, const QString& message);

    std::unique_ptr<AudioBackend> m_backend;
    std::unique_ptr<PlaybackStream> m_stream;
    std::optional<QUuid> m_playing;
    double m_time = 0;
    float m_rate = 1.0f;
    QString m_error;
    QTimer m_timer;
    QElapsedTimer m_sinceEnd;  // valid once a tick has seen the end
    // Moves on at every start; read by the backend's thread when the output fails.
    std::atomic<uint64_t> m_run{0};
};

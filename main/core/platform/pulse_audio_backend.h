// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QByteArray>

#include "core/platform/audio_backend.h"

// Sound output through the sound server's own client library. Every start makes a connection of
// its own, on a thread of its own, so a server that appears, goes away or comes back later is
// found by the next start, and nothing the owner's thread calls waits for the server:
// - start() fails at once when no server listens (nothing to connect to); otherwise it returns
//   while the connection and the stream are still being made on the output's thread. A server
//   that refuses, or does not answer within kOpenTimeoutMs (one that hangs), is reported through
//   the failure handler as an output that stopped by itself.
// - A server that hangs while the stream plays keeps the connection open and stops asking for
//   sound: kStallMs without a request is reported the same way, from the output's thread.
// - stop() closes the connection without waiting for the server's answer.
// Every request of the server is answered in full (the render function fades on underrun).
class PulseAudioBackend : public AudioBackend {
public:
    // How long a server may take to let a stream play before the start counts as failed.
    static constexpr int kOpenTimeoutMs = 6000;
    // How long a playing stream may go without the server asking for sound. A server that plays
    // asks every few tens of milliseconds; only its first refill, after the stream's first fill,
    // may take longer (a null sink's came 0.6 to 1.9 s later on a loaded machine), so that one
    // is given kOpenTimeoutMs.
    static constexpr int kStallMs = 3000;
    // How often the output's thread looks for a server that hangs.
    static constexpr int kWatchMs = 250;
    // The sound asked to be held between render and speaker.
    static constexpr int kTargetLatencyMs = 100;

    // sinkName empty: the server's default output; otherwise the output of that name.
    explicit PulseAudioBackend(QByteArray sinkName = {});
    ~PulseAudioBackend() override;
    PulseAudioBackend(const PulseAudioBackend&) = delete;
    PulseAudioBackend& operator=(const PulseAudioBackend&) = delete;

    bool start(RenderFunction render, int sampleRate, QString* error) override;
    void stop() override;
    bool isRunning() const override;
    // The buffer the server granted once the stream plays; 0 before.
    double latency() const override;

private:
    struct Connection;

    QByteArray m_sinkName;
    std::unique_ptr<Connection> m_connection;
};

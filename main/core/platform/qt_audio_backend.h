// SPDX-License-Identifier: MIT
#pragma once

#include <memory>

#include <QByteArray>

#include "core/platform/audio_backend.h"

class QThread;
class QObject;
class QAudioSink;
class QIODevice;

// Qt Multimedia output in pull mode. The QAudioSink lives on a thread of its own with its own
// event loop: the sound server's sink reads on a timer of the sink object's thread, so a busy
// main thread can never starve it. Every read is answered in full (the render function fades on
// underrun instead of returning short), since a short read sends the sink idle.
// start() and stop() are called from one owning thread (the main thread), never from the sink's.
class QtAudioBackend : public AudioBackend {
public:
    // deviceId empty: the system's default output; otherwise the output whose id matches.
    explicit QtAudioBackend(QByteArray deviceId = {});
    ~QtAudioBackend() override;

    bool start(RenderFunction render, int sampleRate, QString* error) override;
    void stop() override;
    bool isRunning() const override;
    // The sound server's buffer for this stream, as it granted it on start.
    double latency() const override { return m_latency; }

private:
    QByteArray m_deviceId;
    QThread* m_thread = nullptr;
    QObject* m_host = nullptr;  // lives on m_thread; parent of the sink and the device
    QAudioSink* m_sink = nullptr;
    double m_latency = 0.0;  // seconds; set by start(), read on the owning thread
};

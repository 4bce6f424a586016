// SPDX-License-Identifier: MIT
#include "core/platform/qt_audio_backend.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QIODevice>
#include <QMediaDevices>
#include <QThread>

namespace {

// Hands the sink whatever it asks for, rendered on the sink's thread.
class RenderDevice : public QIODevice {
public:
    explicit RenderDevice(AudioBackend::RenderFunction render, QObject* parent)
        : QIODevice(parent), m_render(std::move(render)), m_scratch(kScratchFrames) {}

    bool isSequential() const override { return true; }
    // The stream never ends: there is always something to read.
    qint64 bytesAvailable() const override {
        return QIODevice::bytesAvailable() + qint64(kScratchFrames * sizeof(float));
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const auto frames = static_cast<size_t>(std::max<qint64>(maxSize, 0)) / sizeof(float);
        size_t done = 0;
        while (done < frames) {
            const size_t n = std::min(frames - done, kScratchFrames);
            m_render(m_scratch.data(), n);
            // The sink's buffer need not be aligned for floats.
            std::memcpy(data + done * sizeof(float), m_scratch.data(), n * sizeof(float));
            done += n;
        }
        return static_cast<qint64>(frames * sizeof(float));
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr size_t kScratchFrames = 8192;
    AudioBackend::RenderFunction m_render;
    std::vector<float> m_scratch;
};

QString describe(QAudio::Error error) {
    switch (error) {
        case QAudio::OpenError:
            return QStringLiteral("The audio output could not be opened.");
        case QAudio::IOError:
            return QStringLiteral("The audio output stopped accepting sound.");
        case QAudio::UnderrunError:
            return QStringLiteral("The audio output ran out of sound.");
        case QAudio::FatalError:
            return QStringLiteral("The audio output failed.");
        case QAudio::NoError:
            break;
    }
    return QStringLiteral("The audio output did not start.");
}

// What a playing sink that stopped with an error tells: its PulseAudio stream failed, as it does
// when the sound server goes away (Qt keeps listing the server's devices afterwards).
const QString kLost = QStringLiteral("The audio output stopped working.");

// Qt's PulseAudio client reconnects to a sound server that went away on a timer of the thread
// that opened the process's first stream. Opened on an output thread, which ends with its
// stream, it never reconnects: every later output fails until the program restarts. So the first
// stream is opened, and closed at once, here on the owning thread, which lives as long as the
// program.
void openFirstStreamHere(const QAudioDevice& device, const QAudioFormat& format) {
    static bool opened = false;
    if (opened) {
        return;
    }
    opened = true;
    QAudioSink first(device, format);
    first.start();
    first.stop();
}

}  // namespace

QtAudioBackend::QtAudioBackend(QByteArray deviceId) : m_deviceId(std::move(deviceId)) {}

QtAudioBackend::~QtAudioBackend() {
    stop();
}

bool QtAudioBackend::start(RenderFunction render, int sampleRate, QString* error) {
    auto fail = [&](const QString& message) {
        if (error) {
            *error = message;
        }
        return false;
    };
    if (m_thread) {
        return true;
    }
    QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!m_deviceId.isEmpty()) {
        device = {};
        for (const QAudioDevice& candidate : QMediaDevices::audioOutputs()) {
            if (candidate.id() == m_deviceId) {
                device = candidate;
            }
        }
    }
    if (device.isNull()) {
        return fail(QStringLiteral("No audio output device is available."));
    }
    QAudioFormat format;
    format.setSampleRate(sampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Float);
    if (!device.isFormatSupported(format)) {
        return fail(
            QStringLiteral("The audio output does not accept %1 Hz mono sound.").arg(sampleRate));
    }

    openFirstStreamHere(device, format);

    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("Audio"));
    auto* host = new QObject;
    host->moveToThread(thread);
    thread->start(QThread::TimeCriticalPriority);

    QAudioSink* sink = nullptr;
    qsizetype bufferBytes = 0;
    QString failure;
    // Made on the sink's own thread so its timers run there.
    QMetaObject::invokeMethod(
        host,
        [&] {
            sink = new QAudioSink(device, format, host);
            auto* source = new RenderDevice(std::move(render), host);
            // Unbuffered: QIODevice would otherwise read ahead in 16 KiB chunks (85 ms of sound).
            source->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
            sink->start(source);
            if (sink->error() != QAudio::NoError || sink->state() == QAudio::StoppedState) {
                failure = describe(sink->error());
                delete sink;
                delete source;
                sink = nullptr;
            } else {
                bufferBytes = sink->bufferSize();
                // Runs on this thread, so it has run (or never will) before stop() deletes the
                // sink; stop() disconnects it first, so its own stop is not taken for a loss.
                QObject::connect(
                    sink, &QAudioSink::stateChanged, host, [this, sink](QAudio::State state) {
                        if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
                            reportFailure(kLost);
                        }
                    });
            }
        },
        Qt::BlockingQueuedConnection);

    if (!sink) {
        QMetaObject::invokeMethod(
            host, [host] { delete host; }, Qt::BlockingQueuedConnection);
        thread->quit();
        thread->wait();
        delete thread;
        return fail(failure);
    }
    m_thread = thread;
    m_host = host;
    m_sink = sink;
    m_latency = std::max<double>(0.0, static_cast<double>(bufferBytes))
                / (static_cast<double>(sizeof(float)) * sampleRate);
    return true;
}

void QtAudioBackend::stop() {
    if (!m_thread) {
        return;
    }
    QObject* host = m_host;
    QMetaObject::invokeMethod(
        host,
        [this, host] {
            QObject::disconnect(m_sink, &QAudioSink::stateChanged, host, nullptr);
            m_sink->stop();
            // Deletes the sink and the render device with it.
            delete host;
        },
        Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
    m_thread = nullptr;
    m_host = nullptr;
    m_sink = nullptr;
    m_latency = 0.0;
}

bool QtAudioBackend::isRunning() const {
    return m_thread != nullptr;
}

std::unique_ptr<AudioBackend> makeDefaultAudioBackend() {
    return std::make_unique<QtAudioBackend>();
}

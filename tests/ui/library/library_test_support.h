// SPDX-License-Identifier: MIT
// Pieces shared by the recordings screen's widget tests: the application, clips on disk, an
// output that says when it is stopped, and waiting on the event loop.
#pragma once

#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include "../design/ui_test_app.h"
#include "core/library/recording.h"
#include "core/library/wav_writer.h"
#include "core/platform/null_audio_backend.h"

namespace librarytest {

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

// Runs queued work until `done` holds; the limit only keeps a broken build from hanging.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 8000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return true;
}

inline std::vector<float> tone(std::size_t n, double hz, double rate = 48'000.0) {
    std::vector<float> s(n);
    for (std::size_t i = 0; i < n; ++i) {
        s[i] = static_cast<float>(0.5 * std::sin(2.0 * std::numbers::pi * hz * i / rate));
    }
    return s;
}

// An audio clip written where the test says, listed as an outside file so url() is that path.
inline Recording clipAt(const QString& path, double seconds, const QString& title) {
    QFile::remove(path);
    auto writer = WAVWriter::create(path, 48'000);
    const auto samples = tone(static_cast<std::size_t>(seconds * 48'000), 1000.0);
    writer->write(samples);
    writer->close();
    Recording r;
    r.title = title;
    r.kind = Recording::Kind::audio;
    r.fileName = QFileInfo(path).fileName();
    r.externalPath = path;
    r.duration = seconds;
    r.sampleRate = 48'000;
    r.bytes = static_cast<std::int64_t>(samples.size() * 2 + 44);
    r.started = QDateTime::currentDateTime();
    return r;
}

// A null output whose running state outlives it, so a test can see that its owner stopped it.
class WatchedBackend : public NullAudioBackend {
public:
    explicit WatchedBackend(std::shared_ptr<std::atomic<bool>> running)
        : m_running(std::move(running)) {}
    ~WatchedBackend() override { m_running->store(false); }
    bool start(RenderFunction render, int rate, QString* error) override {
        const bool ok = NullAudioBackend::start(std::move(render), rate, error);
        m_running->store(ok);
        return ok;
    }
    void stop() override {
        NullAudioBackend::stop();
        m_running->store(false);
    }

private:
    std::shared_ptr<std::atomic<bool>> m_running;
};

}  // namespace librarytest

// SPDX-License-Identifier: MIT
// Shared pieces of the radio engine tests: the application object, waiting on the main thread's
// queued tasks, broadcast stations for the emulated receiver's antenna and for recordings, and a
// test fixture with an engine on the null sound output.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>

#include "core/engine/radio_engine.h"
#include "core/library/recording_ports.h"
#include "core/library/sigmf_writer.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "msi_emulator.h"
#include "radio_engine_test_access.h"
#include "real_time.h"
#include "signals.h"

namespace sig = sondrelix::signals;

// Failure messages show texts as text rather than as arrays of 16-bit units.
inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}

namespace enginetest {

inline QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "radio_engine_itest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the main thread's queued tasks until `done` holds. The limit only keeps a broken build from
// hanging; it is not a measurement.
inline bool waitUntil(const std::function<bool()>& done, int limitMs = 8000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            return done();
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// A stereo broadcast with RDS around `centreHz`, as the receiver's antenna would see it.
inline std::shared_ptr<msiemu::SignalSource> broadcast(double centreHz, const std::string& ps,
                                                       double levelDb) {
    sig::WfmProgram program;
    program.left = sig::tone(1000.0, 0.8);
    program.right = sig::tone(1000.0, 0.8);
    program.rds = true;
    program.station.ps = ps;
    sig::Clock clock;
    clock.rate_hz = 480'000.0;
    auto source = std::make_shared<sig::WfmSource>(clock, 0.0, 1.0, program);
    return msiemu::makeStreamSource(
        centreHz, clock.rate_hz, [source](float* iq, size_t pairs) { source->generate(iq, pairs); },
        levelDb);
}

// Under ThreadSanitizer a broadcast's RDS or pilot never decodes whole: tests that need that skip
// themselves there.
using testsupport::kBelowRealTime;

// The engine's sample ring in these tests: 4 Mi floats hold 170 ms at 12 MS/s, plenty for a DSP
// thread that keeps up; the full 128 MiB ring takes seconds to zero under ThreadSanitizer.
inline constexpr size_t kTestRingFloats = size_t{1} << 22;

// One station of a generated recording: its offset from the file's centre and its RDS name
// (empty: no RDS).
struct FileStation {
    double offsetHz = 600'000.0;
    std::string ps;
};

// A SigMF recording (16-bit I/Q) of `seconds` of broadcasts around `centreHz` at `rateSps`; by
// default one station 600 kHz above the centre without RDS. Returns the metadata file's path.
inline QString writeSigmf(const QString& folder, const QString& stem, double rateSps,
                          double centreHz, double seconds,
                          const std::vector<FileStation>& stations = {FileStation{}}) {
    QString data = folder + QLatin1Char('/') + stem + QStringLiteral(".sigmf-data");
    std::vector<float> iq;
    if (seconds > 0) {
        iq.assign(2 * static_cast<size_t>(rateSps * seconds), 0.0f);
        for (const FileStation& station : stations) {
            sig::WfmProgram program;
            program.left = sig::tone(1000.0, 0.8);
            program.right = program.left;
            program.rds = !station.ps.empty();
            program.station.ps = station.ps;
            sig::Clock clock;
            clock.rate_hz = rateSps;
            sig::WfmSource source(clock, station.offsetHz, 0.3, program);
            std::vector<float> one = source.take(iq.size() / 2);
            for (size_t k = 0; k < iq.size(); ++k) {
                iq[k] += one[k];
            }
        }
    }
    if (iq.empty()) {
        // The generators' writer hands fwrite a null buffer for no data; make the file here.
        QFile empty(data);
        EXPECT_TRUE(empty.open(QIODevice::WriteOnly));
    } else {
        EXPECT_TRUE(sig::writeIqInt16(data.toStdString(), iq));
    }
    SigMF::writeMeta(data, rateSps, centreHz, QDateTime::currentDateTime());
    return SigMF::metaPath(data);
}

// The recordings library as the engine sees it.
class FakeLibrary : public RecordingLibrary {
public:
    std::vector<Recording> recordingItems() const override { return items; }
    void add(const Recording& recording) override { items.insert(items.begin(), recording); }
    std::vector<Recording> items;
};

// An engine on the null sound output and the emulated bus, which starts empty, as does the
// settings file.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        app();
        msiemu::reset();
        QFile::remove(Settings::filePath());
    }
    void TearDown() override {
        engine.reset();
        EXPECT_EQ(msiemu::misuses(), 0);
    }

    int addReceiver(msiemu::Scene scene = {}) {
        int id = msiemu::addDevice({.bus = 1, .address = 4, .ports = {2}});
        msiemu::setScene(id, scene);
        return id;
    }

    void makeEngine(QString audioFailure = {}, bool plugMonitor = false) {
        auto backend = audioFailure.isEmpty() ? std::make_unique<NullAudioBackend>()
                                              : std::make_unique<NullAudioBackend>(audioFailure);
        audio = backend.get();
        RadioEngine::Environment env;
        env.audioBackend = std::move(backend);
        env.startPlugMonitor = plugMonitor;
        env.ringFloats = kTestRingFloats;
        engine = std::make_unique<RadioEngine>(std::move(env));
    }

    // Listening at the defaults on a receiver hearing a broadcast at 104.9 MHz.
    int listenToBroadcast(const std::string& ps = "CITY FM") {
        msiemu::Scene scene;
        scene.sources.push_back(broadcast(104'900'000.0, ps, -60.0));
        scene.sources.push_back(msiemu::makeNoise(-110.0));
        int id = addReceiver(scene);
        makeEngine();
        engine->listen();
        return id;
    }

    // The engine's insides: the receiver it holds, its worker and threads, a poll or frame now.
    RadioEngineTestAccess internals() { return RadioEngineTestAccess(*engine); }

    NullAudioBackend* audio = nullptr;
    std::unique_ptr<RadioEngine> engine;
};

}  // namespace enginetest

// SPDX-License-Identifier: MIT
// Plays a tone through the PulseAudio backend into the PulseAudio null sink "sondrelix_test"
// (started by scripts/start-test-services.sh) and records the sink's monitor to check that it
// arrived whole. Skipped, with a message, where no sound server answers.
#include <atomic>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <unistd.h>

#include "core/platform/pulse_audio_backend.h"
#include "core/signal/audio_output.h"

namespace {

constexpr double kToneHz = 1234.0;  // unlikely to come from anything else on the sink
constexpr float kAmplitude = 0.5f;
const QByteArray kSink = QByteArrayLiteral("sondrelix_test");

bool run(const QString& program, const QStringList& args, QByteArray* out = nullptr) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(1000);
        return false;
    }
    if (out) {
        *out = p.readAllStandardOutput();
    }
    return true;
}

// The tests run with a fresh HOME, which hides a per-user server's address (it is found through
// ~/.config/pulse when XDG_RUNTIME_DIR is unset). Look for the usual sockets and point
// PULSE_SERVER at the first that answers.
bool findSoundServer() {
    if (run(QStringLiteral("pactl"), {QStringLiteral("info")})) {
        return true;
    }
    QStringList candidates;
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty()) {
        candidates << QString::fromLocal8Bit(runtime) + QStringLiteral("/pulse/native");
    }
    candidates << QStringLiteral("/run/user/%1/pulse/native").arg(getuid());
    const QDir tmp(QStringLiteral("/tmp"));
    for (const QString& dir : tmp.entryList({QStringLiteral("pulse-*")}, QDir::Dirs)) {
        candidates << tmp.filePath(dir) + QStringLiteral("/native");
    }
    candidates << QStringLiteral("/var/run/pulse/native");
    for (const QString& socket : candidates) {
        if (!QFileInfo::exists(socket)) {
            continue;
        }
        const QString server = QStringLiteral("unix:") + socket;
        if (run(QStringLiteral("pactl"), {QStringLiteral("-s"), server, QStringLiteral("info")})) {
            qputenv("PULSE_SERVER", server.toLocal8Bit());
            return true;
        }
    }
    return false;
}

// Amplitude of the tone and the rms of everything in a window of the capture.
struct Window {
    double tone;
    double rms;
};

Window measure(const std::vector<float>& x, size_t from, size_t n) {
    double re = 0, im = 0, power = 0;
    for (size_t i = from; i < from + n; ++i) {
        const double w = 2.0 * std::numbers::pi * kToneHz * static_cast<double>(i) / 48000.0;
        re += x[i] * std::cos(w);
        im += x[i] * std::sin(w);
        power += static_cast<double>(x[i]) * x[i];
    }
    return {2.0 * std::hypot(re, im) / static_cast<double>(n),
            std::sqrt(power / static_cast<double>(n))};
}

TEST(AudioOutputPulse, ToneReachesTheSinkWhileTheMainThreadIsBusy) {
    QByteArray sinks;
    if (!findSoundServer()) {
        GTEST_SKIP() << "No PulseAudio server answers (pactl info failed); run "
                        "scripts/start-test-services.sh to start one.";
    }
    if (!run(QStringLiteral("pactl"),
             {QStringLiteral("list"), QStringLiteral("short"), QStringLiteral("sinks")}, &sinks)
        || !sinks.contains(kSink)) {
        GTEST_SKIP() << "The PulseAudio server has no sink named sondrelix_test; run "
                        "scripts/start-test-services.sh to add it.";
    }
    // Recorded straight to a file: the main thread below does not read pipes while it is busy.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString capturePath = folder.filePath(QStringLiteral("monitor.f32"));
    QProcess recorder;
    recorder.setStandardOutputFile(capturePath);
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("-d"), QString::fromLatin1(kSink + ".monitor"),
                    QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                    QStringLiteral("--format=float32le"), QStringLiteral("--raw"),
                    QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(recorder.waitForStarted(3000)) << "parec did not start";

    // 300 ms of buffer (the remote listener's setting): this machine may be loaded by other
    // work, and the test is about the sink's thread, not about a descheduled producer.
    AudioOutput output(300, std::make_unique<PulseAudioBackend>(kSink));
    QString error;
    ASSERT_TRUE(output.start(&error)) << error.toStdString();

    // The producer paces itself like the DSP thread: keep about the target buffered.
    std::atomic<bool> producing{true};
    std::thread producer([&] {
        uint64_t n = 0;
        std::vector<float> block(480);
        while (producing.load()) {
            while (output.buffered() < static_cast<uint64_t>(output.target())) {
                for (float& x : block) {
                    x = kAmplitude
                        * static_cast<float>(std::sin(2.0 * std::numbers::pi * kToneHz
                                                      * static_cast<double>(n++) / 48000.0));
                }
                output.push(block);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });

    // The server holds back the first 1.5 to 2 s of a new stream; then the main thread is kept
    // busy (no event loop) for a whole second while the sink must go on playing by itself.
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    // The first pulls may come before the producer's first block; count from here.
    const uint64_t underrunsBefore = output.underruns();
    std::this_thread::sleep_for(std::chrono::milliseconds(2000));
    const auto busyUntil = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    volatile double sink = 0;
    while (std::chrono::steady_clock::now() < busyUntil) {
        sink = sink + 1.0;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    const uint64_t underruns = output.underruns() - underrunsBefore;
    producing = false;
    producer.join();
    output.stop();
    recorder.terminate();
    recorder.waitForFinished(3000);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

    QFile file(capturePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    std::vector<float> captured(static_cast<size_t>(raw.size()) / sizeof(float));
    std::memcpy(captured.data(), raw.constData(), captured.size() * sizeof(float));
    ASSERT_GT(captured.size(), 48000u * 3)
        << "the monitor gave " << captured.size() << " samples in " << seconds << " s";

    // The tone's first and last 20 ms windows; everything from 0.5 s after the first to 0.1 s
    // before the last must carry it at full level (no gap while the main thread was busy).
    constexpr size_t kWindow = 960;
    std::vector<Window> windows;
    for (size_t at = 0; at + kWindow <= captured.size(); at += kWindow) {
        windows.push_back(measure(captured, at, kWindow));
    }
    size_t first = windows.size();
    size_t last = 0;
    for (size_t i = 0; i < windows.size(); ++i) {
        if (windows[i].tone > 0.25) {
            first = std::min(first, i);
            last = i;
        }
    }
    ASSERT_LT(first, windows.size()) << "the tone never arrived";
    size_t checked = 0;
    for (size_t i = first + 25; i + 5 < last; ++i) {
        // Level within 1 dB (the sink stores 16-bit samples), and little else in it.
        EXPECT_NEAR(windows[i].tone, kAmplitude, 0.06) << "window at " << i * kWindow;
        EXPECT_NEAR(windows[i].rms, kAmplitude / std::sqrt(2.0), 0.04)
            << "window at " << i * kWindow;
        ++checked;
    }
    // At least 2.5 s of steady tone, which covers the busy second.
    EXPECT_GE(checked * kWindow, 48000u * 5 / 2)
        << "tone from sample " << first * kWindow << " to " << last * kWindow;
    EXPECT_EQ(underruns, 0u) << "largest request " << output.largestRequest() << " frames";
}

TEST(AudioOutputPulse, MissingDeviceIsAReadableFailure) {
    // Without a server the client library might try to start one of its own; leave it be.
    if (!findSoundServer()) {
        GTEST_SKIP() << "No PulseAudio server answers; run scripts/start-test-services.sh.";
    }
    // The server answers while the output opens on its own thread: the missing output is told
    // through the failure handler, for the run it ended.
    AudioOutput output(100,
                       std::make_unique<PulseAudioBackend>(QByteArrayLiteral("no-such-output")));
    // Written once on the output's thread before `told` is set, read here after it is seen.
    uint64_t failedRun = 0;
    QString message;
    std::atomic<bool> told{false};
    output.setFailureHandler([&](uint64_t run, const QString& text) {
        failedRun = run;
        message = text;
        told.store(true, std::memory_order_release);
    });
    QString error;
    ASSERT_TRUE(output.start(&error)) << error.toStdString();
    for (int i = 0; i < 2000 && !told.load(std::memory_order_acquire); ++i) {
        QThread::msleep(10);
    }
    ASSERT_TRUE(told.load(std::memory_order_acquire));
    EXPECT_EQ(failedRun, output.run());
    EXPECT_EQ(message, QStringLiteral("No audio output device is available."));
    EXPECT_EQ(output.underruns(), 0u) << "nothing is rendered for an output that never opened";
    output.stop();
    EXPECT_FALSE(output.isRunning());
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

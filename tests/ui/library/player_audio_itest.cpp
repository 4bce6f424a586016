// SPDX-License-Identifier: MIT
// The player through the real output: a 1 kHz clip played at twice the speed into the PulseAudio
// null sink "sondrelix_test" (scripts/start-test-services.sh) and recorded from its monitor keeps
// its pitch and lasts half as long. Skipped, with a message, where no sound server answers.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <vector>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/platform/pulse_audio_backend.h"
#include "library_test_support.h"
#include "sound_server.h"
#include "ui/library/player.h"

using namespace librarytest;

namespace {

constexpr double kRate = 48'000.0;
constexpr double kToneHz = 1000.0;  // what clipAt writes, at 0.5
constexpr double kClipSeconds = 2.0;
const QByteArray kSink = QByteArrayLiteral("sondrelix_test");

// Level of the `hz` component over x[from, from + n).
double toneLevel(const std::vector<float>& x, std::size_t from, std::size_t n, double hz) {
    double re = 0;
    double im = 0;
    for (std::size_t i = from; i < from + n; ++i) {
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / kRate;
        re += x[i] * std::cos(w);
        im += x[i] * std::sin(w);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(n);
}

double rms(const std::vector<float>& x, std::size_t from, std::size_t n) {
    double power = 0;
    for (std::size_t i = from; i < from + n; ++i) {
        power += static_cast<double>(x[i]) * x[i];
    }
    return std::sqrt(power / static_cast<double>(n));
}

TEST(PlayerAudio, TwiceTheSpeedKeepsTheToneAndHalvesTheLength) {
    uiTestApp();  // before anything asks the sound server
    if (!testsupport::findSoundServer()) {
        GTEST_SKIP() << "No PulseAudio server answers (pactl info failed); run "
                        "scripts/start-test-services.sh to start one.";
    }
    if (!testsupport::hasTestSink(kSink)) {
        GTEST_SKIP() << "The PulseAudio server has no sink named sondrelix_test; run "
                        "scripts/start-test-services.sh to add it.";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const Recording clip =
        clipAt(folder.filePath(QStringLiteral("tone.wav")), kClipSeconds, QStringLiteral("Tone"));
    const QString capturePath = folder.filePath(QStringLiteral("monitor.f32"));
    QProcess recorder;
    recorder.setStandardOutputFile(capturePath);
    recorder.start(QStringLiteral("parec"),
                   {QStringLiteral("-d"), QString::fromLatin1(kSink + ".monitor"),
                    QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                    QStringLiteral("--format=float32le"), QStringLiteral("--raw"),
                    QStringLiteral("--latency-msec=20")});
    ASSERT_TRUE(recorder.waitForStarted(3000)) << "parec did not start";
    QThread::msleep(300);  // the monitor stream is running before the first sound

    Player player(std::make_unique<PulseAudioBackend>(kSink));
    player.setRate(2.0f);
    player.toggle(clip);
    ASSERT_TRUE(player.playing().has_value()) << player.error().toStdString();
    ASSERT_TRUE(waitUntil([&] { return !player.playing().has_value(); }, 15'000))
        << "the clip never reached its end";
    QThread::msleep(1500);  // the server's buffer drains into the monitor
    recorder.terminate();
    recorder.waitForFinished(3000);

    QFile file(capturePath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray raw = file.readAll();
    std::vector<float> captured(static_cast<std::size_t>(raw.size()) / sizeof(float));
    std::memcpy(captured.data(), raw.constData(), captured.size() * sizeof(float));
    ASSERT_GT(captured.size(), static_cast<std::size_t>(kRate));

    // The sound's extent, in 10 ms windows (ten periods of the tone): the null sink carries
    // nothing else.
    constexpr std::size_t kWindow = 480;
    std::size_t first = 0;
    std::size_t last = 0;
    bool heard = false;
    for (std::size_t at = 0; at + kWindow <= captured.size(); at += kWindow) {
        if (rms(captured, at, kWindow) > 0.1) {
            first = heard ? first : at;
            last = at + kWindow;
            heard = true;
        }
    }
    ASSERT_TRUE(heard) << "nothing reached the monitor";
    const double seconds = static_cast<double>(last - first) / kRate;
    EXPECT_NEAR(seconds, kClipSeconds / 2, kClipSeconds / 2 * 0.05);

    // The pitch: the strongest frequency between 800 and 1200 Hz over the middle of the sound.
    const std::size_t from = first + (last - first) / 10;
    const std::size_t n = (last - first) * 8 / 10;
    double best = 0;
    double bestHz = 0;
    for (double hz = 800; hz <= 1200; hz += 1) {
        const double level = toneLevel(captured, from, n, hz);
        if (level > best) {
            best = level;
            bestHz = hz;
        }
    }
    EXPECT_NEAR(bestHz, kToneHz, kToneHz * 0.02);
    std::printf("heard %.3f s of sound at %.0f Hz\n", seconds, bestHz);
    EXPECT_GT(best, 0.25) << "the tone arrived at a fraction of its level";
}

}  // namespace

// SPDX-License-Identifier: MIT
// The fake station's tone, sent as IMA ADPCM, decoded by a listener and played through the Qt
// backend into the PulseAudio null sink "sondrelix_test"; the sink's monitor is recorded and the
// tone looked for. Skipped, with a message, where no sound server answers.
#include <cmath>
#include <cstring>
#include <numbers>

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/platform/preference_store.h"
#include "core/platform/pulse_audio_backend.h"
#include "core/signal/audio_output.h"
#include "core/station/remote_listener.h"
#include "scoped_env.h"
#include "sound_server.h"
#include "station_fake_helpers.h"
#include "station_test_support.h"

namespace {

constexpr double kToneHz = 1234.0;

double toneAmplitude(const std::vector<float>& x, size_t from, size_t n, double hz) {
    double re = 0, im = 0;
    for (size_t i = from; i < from + n; ++i) {
        const double w = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / 48000.0;
        re += x[i] * std::cos(w);
        im += x[i] * std::sin(w);
    }
    return 2.0 * std::hypot(re, im) / static_cast<double>(n);
}

TEST(ListenerAudio, TheStationsToneReachesTheSink) {
    stationtest::app();
    if (!testsupport::findSoundServer()) {
        GTEST_SKIP() << "No PulseAudio server answers (pactl info failed); run "
                        "scripts/start-test-services.sh to start one.";
    }
    if (!testsupport::hasTestSink()) {
        GTEST_SKIP() << "The PulseAudio server has no sink named sondrelix_test; run "
                        "scripts/start-test-services.sh to add it.";
    }
    for (const uint32_t rate : {48'000u, 16'000u}) {
        SCOPED_TRACE(rate);
        fakestation::StreamPlan plan;
        plan.synthOptions.toneHz = kToneHz;
        plan.synthOptions.toneAmplitude = 0.5;
        plan.synthOptions.audioRate = rate;
        fakestation::FakeStation station;
        station.setStreamPlan(plan);

        QTemporaryDir folder;
        const QString capturePath = folder.filePath(QStringLiteral("monitor.f32"));
        QProcess recorder;
        recorder.setStandardOutputFile(capturePath);
        recorder.start(QStringLiteral("parec"),
                       {QStringLiteral("-d"), QStringLiteral("sondrelix_test.monitor"),
                        QStringLiteral("--rate=48000"), QStringLiteral("--channels=1"),
                        QStringLiteral("--format=float32le"), QStringLiteral("--raw")});
        ASSERT_TRUE(recorder.waitForStarted(3000)) << "parec did not start";

        testsupport::TempDir dir;
        PreferenceStore preferences(QString::fromStdString(dir.file("preferences.json")));
        preferences.setDouble("stations.volume", 1.0);
        RemoteListener::Setup setup;
        setup.preferences = &preferences;
        setup.audioBackend = [] {
            return std::make_unique<PulseAudioBackend>(QByteArrayLiteral("sondrelix_test"));
        };
        RemoteListener listener(stationtest::paired(station), 145'500'000.0, DemodMode::nfm, setup);
        listener.start();
        ASSERT_TRUE(stationtest::waitFor([&] { return listener.outputStarted(); }));
        // The server holds back the first 1.5 to 2 s of a new stream.
        // The server holds back the first 1.5 to 2 s of a new stream.
        stationtest::spin(4000);
        EXPECT_TRUE(listener.output().isRunning());
        listener.stop();
        recorder.terminate();
        recorder.waitForFinished(3000);

        QFile file(capturePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray raw = file.readAll();
        std::vector<float> captured(static_cast<size_t>(raw.size()) / sizeof(float));
        std::memcpy(captured.data(), raw.constData(), captured.size() * sizeof(float));
        ASSERT_GT(captured.size(), 48000u);
        // The strongest 20 ms window holds the tone at its level (0.5, from 4-bit codes). The
        // output trims or stretches a sample in 64 while it brings its buffer back to 300 ms
        // (the sink held the first seconds back), which moves the tone by up to 1.5 %: look for
        // it within 3 %.
        constexpr size_t kWindow = 960;
        double best = 0.0;
        size_t bestAt = 0;
        for (size_t at = 0; at + kWindow <= captured.size(); at += kWindow) {
            for (double hz = kToneHz * 0.97; hz <= kToneHz * 1.03; hz += 5.0) {
                const double a = toneAmplitude(captured, at, kWindow, hz);
                if (a > best) {
                    best = a;
                    bestAt = at;
                }
            }
        }
        EXPECT_NEAR(best, 0.5, 0.08);
        EXPECT_LT(toneAmplitude(captured, bestAt, kWindow, 3 * kToneHz), 0.05);
    }
}

}  // namespace

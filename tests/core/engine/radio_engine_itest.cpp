// SPDX-License-Identifier: MIT
// The radio engine end to end: the real driver on the emulated receiver, the real kernels and
// DSP thread, and the null sound output, under a bare QCoreApplication.
#include <cmath>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <libusb.h>

#include "core/common/atomic_file.h"
#include "core/common/queued_call.h"
#include "core/engine/dsp_worker.h"
#include "core/engine/engine_capture.h"
#include "core/engine/radio_engine.h"
#include "core/library/library.h"
#include "core/library/library_file.h"
#include "core/library/sigmf_writer.h"
#include "core/platform/app_paths.h"
#include "core/platform/notifier.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "core/radio/record_mode.h"
#include "core/radio/view_width.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/scanner.h"
#include "core/signal/waterfall_buffer.h"
#include "msi_emulator.h"
#include "radio_engine_fixture.h"
#include "signals.h"
#include "td_ring.h"

using namespace enginetest;

namespace {

using RadioEngineTest = EngineTest;

TEST_F(RadioEngineTest, FirstStartWithoutReceiverHasDefaultsAndSaysWhy) {
    makeEngine({}, true);
    EXPECT_EQ(engine->status(), QStringLiteral("Plug in your receiver"));
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_EQ(engine->frequency(), 104'900'000.0);
    EXPECT_EQ(engine->mode(), DemodMode::wfm);
    EXPECT_EQ(engine->bandwidth(), 180'000.0);
    EXPECT_EQ(engine->gain(), 60.0);
    EXPECT_TRUE(engine->autoGain());
    EXPECT_EQ(engine->centerFrequency(), 104'300'000.0);
    EXPECT_EQ(engine->viewWidth(), ViewWidth::narrow);
    EXPECT_TRUE(engine->devices().empty());
    EXPECT_EQ(engine->waterfall().width(), 2048);
    EXPECT_EQ(engine->waterfall().height(), 520);
    EXPECT_TRUE(internals().hasPlugMonitor());

    engine->listen();
    EXPECT_EQ(engine->status(), QStringLiteral("Can't open the receiver (device not found)"));
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_EQ(internals().device(), nullptr);
}

TEST_F(RadioEngineTest, ReceiverInUseElsewhereIsNamed) {
    int id = addReceiver();
    msiemu::Faults faults;
    faults.claimError = LIBUSB_ERROR_BUSY;
    msiemu::setFaults(id, faults);
    makeEngine();
    EXPECT_EQ(engine->status(), QStringLiteral("Ready"));
    ASSERT_EQ(engine->devices().size(), 1u);

    engine->toggle();
    EXPECT_EQ(engine->status(), QStringLiteral("The receiver is in use by another app"));
    EXPECT_EQ(engine->activity(), Activity::idle);
}

TEST_F(RadioEngineTest, ListensToBroadcastThroughTheDriver) {
    int id = listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    EXPECT_EQ(engine->status(), QStringLiteral("Listening"));
    msiemu::ReceiverState state = msiemu::state(id);
    EXPECT_TRUE(state.streaming);
    EXPECT_NEAR(state.tunedHz, 104'300'000.0, 1'000.0);
    EXPECT_NEAR(state.sampleRateSps, 2'400'000.0, 1.0);

    quint64 revision = engine->waterfallRevision();
    ASSERT_TRUE(waitUntil([&] { return engine->waterfallRevision() >= revision + 5; }));
    EXPECT_EQ(engine->spectrum().size(), 4096u);
    EXPECT_GT(engine->noiseFloor(), -199.0f);

    // Sound reaches the output: the null backend plays the part of the audio thread.
    std::vector<float> out(4800);
    double energy = 0;
    ASSERT_TRUE(waitUntil([&] {
        if (!audio->pull(out.data(), out.size())) {
            return false;
        }
        for (float v : out) {
            energy += double(v) * v;
        }
        return energy > 1.0;
    }));

    // Settings reach the receiver and the chain.
    engine->setFrequency(105'300'000.0);
    EXPECT_EQ(engine->centerFrequency(), 104'700'000.0);
    EXPECT_NEAR(msiemu::state(id).tunedHz, 104'700'000.0, 1'000.0);
    engine->setAutoGain(false);
    engine->setGain(30.4);
    EXPECT_EQ(msi_get_gain(internals().device()), 30);
    EXPECT_EQ(msi_get_agc(internals().device()), 0);
    engine->setMode(DemodMode::nfm);
    EXPECT_EQ(engine->bandwidth(), DemodMode(DemodMode::nfm).defaultBandwidth());
    ASSERT_TRUE(waitUntil([&] {
        auto current = internals().dsp().currentMode();
        return current && current->first == DemodMode::nfm;
    }));

    engine->stop();
    EXPECT_EQ(engine->status(), QStringLiteral("Stopped"));
    EXPECT_FALSE(msiemu::state(id).streaming);
    auto saved = Settings::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->frequency, 105'300'000.0);
    EXPECT_EQ(saved->mode, DemodMode::nfm);
}

TEST_F(RadioEngineTest, ReadsTheStationNameFromRds) {
    if (kBelowRealTime) {
        GTEST_SKIP() << "needs the signal chain at real-time speed";
    }
    listenToBroadcast("CITY FM");
    ASSERT_EQ(engine->activity(), Activity::listening);
    ASSERT_TRUE(waitUntil([&] { return engine->rds().stationName.has_value(); }, 8000));
    EXPECT_EQ(*engine->rds().stationName, QStringLiteral("CITY FM"));
    EXPECT_EQ(engine->currentTitle(), QStringLiteral("CITY FM 104.9 MHz"));
}

// Once listening stops nothing reads as live: the channel has no level and no station is on air,
// also when a scan polls the engine next (the RDS decoder still holds the last station).
TEST_F(RadioEngineTest, StoppedRunLeavesNoLevelAndNoStationOnAir) {
    if (kBelowRealTime) {
        GTEST_SKIP() << "needs the signal chain at real-time speed";
    }
    listenToBroadcast("CITY FM");
    ASSERT_EQ(engine->activity(), Activity::listening);
    ASSERT_TRUE(waitUntil(
        [&] { return engine->rds().stationName.has_value() && engine->channelSNR() > 12; }));
    engine->stop();
    EXPECT_TRUE(engine->rds() == RDSInfo{});
    EXPECT_EQ(engine->channelSNR(), 0.0f);

    engine->startScan();
    ASSERT_EQ(engine->activity(), Activity::scanning);
    internals().pollNow();
    EXPECT_TRUE(engine->rds() == RDSInfo{});
    EXPECT_EQ(engine->channelSNR(), 0.0f);
    engine->stop();
}

TEST_F(RadioEngineTest, UnpluggedReceiverStopsListeningAndLeavesTheList) {
    int id = listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    engine->setFrequency(101'000'000.0);
    msiemu::unplug(id);
    ASSERT_TRUE(
        waitUntil([&] { return engine->status() == QStringLiteral("Receiver unplugged"); }));
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_EQ(internals().device(), nullptr);
    EXPECT_TRUE(engine->devices().empty());
    auto saved = Settings::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->frequency, 101'000'000.0);
}

TEST_F(RadioEngineTest, SilentOutputStaysVisibleWhileListening) {
    addReceiver();
    makeEngine(QStringLiteral("No output device"));
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: No output device"));
    EXPECT_EQ(engine->audioFailure(), QStringLiteral("No output device"));
    internals().pollNow();
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: No output device"));
    // The next run with working sound says "Listening" again.
    engine->stop();
}

// The output going away mid-listen (the sound server was killed): the listening goes on and says
// why it is silent; the engine tries the output again and plays once it starts.
TEST_F(RadioEngineTest, OutputThatGoesAwayIsToldAndTriedAgain) {
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    ASSERT_EQ(engine->status(), QStringLiteral("Listening"));
    ASSERT_FALSE(engine->audioFailure().has_value());

    audio->setStartFailure(QStringLiteral("No audio output device is available."));
    ASSERT_TRUE(audio->fail(QStringLiteral("The audio output stopped working.")));
    ASSERT_TRUE(waitUntil([&] { return engine->audioFailure().has_value(); }));
    EXPECT_EQ(*engine->audioFailure(), QStringLiteral("The audio output stopped working."));
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The audio output stopped working."));
    EXPECT_EQ(engine->activity(), Activity::listening);

    // A retry that fails keeps the first reason, which says what happened; the polls of a healthy
    // receiver do not put "Listening" back.
    const int attempts = audio->attempts();
    ASSERT_TRUE(waitUntil([&] { return audio->attempts() > attempts; }, 15000));
    internals().pollNow();
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The audio output stopped working."));

    // A start that returns is not sound yet: the output opens on its own thread and may still
    // fail (a server that hangs), and the reason stays until the device takes sound.
    audio->setStartFailure(QString());
    ASSERT_TRUE(waitUntil([&] { return audio->isRunning(); }, 15000));
    internals().pollNow();
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The audio output stopped working."));
    ASSERT_TRUE(audio->fail(QStringLiteral("The sound server does not answer.")));
    ASSERT_TRUE(waitUntil([&] { return !audio->isRunning(); }));
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: The audio output stopped working."));

    ASSERT_TRUE(waitUntil([&] { return audio->isRunning(); }, 15000));
    std::vector<float> out(4800);
    EXPECT_TRUE(audio->pull(out.data(), out.size()));
    ASSERT_TRUE(waitUntil([&] { return !engine->audioFailure().has_value(); }, 15000));
    EXPECT_EQ(engine->status(), QStringLiteral("Listening"));

    // A stop ends it all; the next listen starts clean.
    ASSERT_TRUE(audio->fail(QStringLiteral("The audio output stopped working.")));
    engine->stop();
    QCoreApplication::processEvents();
    EXPECT_FALSE(engine->audioFailure().has_value());
    EXPECT_EQ(engine->status(), QStringLiteral("Stopped"));
}

TEST_F(RadioEngineTest, TeardownWhileListeningEndsThreadsAndSaves) {
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    engine->setFrequency(99'000'000.0);
    ASSERT_TRUE(waitUntil([&] { return engine->waterfallRevision() > 2; }));
    engine.reset();
    auto saved = Settings::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->frequency, 99'000'000.0);
}

TEST_F(RadioEngineTest, FramesOfAnEarlierRunAreNotApplied) {
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    // Every frame is stamped (the stamp stands in for its channel power) and noted with the run
    // that made it, then reaches the main thread as the engine's own hand-over does.
    struct Posted {
        quint64 run;
        float stamp;
    };
    std::mutex lock;
    std::vector<Posted> posted;
    RadioEngine* radio = engine.get();
    const RadioEngineTestAccess access = internals();
    internals().dsp().setOnFrame([&lock, &posted, radio, access](const DSPWorker::Frame& frame) {
        float stamp = 0;
        {
            std::lock_guard guard(lock);
            stamp = float(posted.size() + 1);
            posted.push_back({frame.generation, stamp});
        }
        queuedCall(radio,
                   [access, run = frame.generation, spectrum = frame.spectrum, stamp]() mutable {
                       access.deliverFrameOf(run, std::move(spectrum), stamp);
                   });
    });
    // Each frame applied, with the run current when it was.
    std::vector<std::pair<float, quint64>> applied;
    QObject context;
    // Declared last, so it runs first on every way out: the DSP thread ends before what it
    // writes into goes.
    const std::unique_ptr<RadioEngine, void (*)(RadioEngine*)> stopAtEnd(
        radio, [](RadioEngine* e) { e->stop(); });
    QObject::connect(radio, &RadioEngine::signalDBChanged, &context, [&] {
        if (radio->signalDB() >= 1.0f) {
            applied.emplace_back(radio->signalDB(), internals().dsp().generation());
        }
    });
    auto postedOf = [&](quint64 run) {
        std::lock_guard guard(lock);
        return std::count_if(posted.begin(), posted.end(),
                             [run](const Posted& p) { return p.run == run; });
    };

    // The main thread is busy while the DSP thread queues frames; a restart follows before any
    // of them runs.
    const quint64 first = internals().dsp().generation();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (postedOf(first) < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(postedOf(first), 3);
    engine->stop();
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    const quint64 second = internals().dsp().generation();
    ASSERT_NE(second, first);
    // The earlier run's frames are handled first (they were queued first), then the new run's.
    ASSERT_TRUE(waitUntil(
        [&] {
            return std::any_of(applied.begin(), applied.end(),
                               [&](const auto& a) { return a.second == second; });
        },
        30'000));

    engine->stop();
    std::lock_guard guard(lock);
    for (const auto& [stamp, current] : applied) {
        const Posted& frame = posted.at(size_t(stamp) - 1);
        EXPECT_EQ(frame.run, current)
            << "frame " << stamp << " of run " << frame.run << " applied during run " << current;
    }
    // The earlier run's frames were there to drop.
    EXPECT_GE(std::count_if(posted.begin(), posted.end(),
                            [&](const Posted& p) { return p.run == first; }),
              3);
}

TEST_F(RadioEngineTest, SettingsAreRestoredAtConstruction) {
    Settings stored;
    stored.frequency = 145'500'000.0;
    stored.mode = DemodMode::nfm;
    stored.bandwidth = 12'500.0;
    stored.gain = 40;
    stored.ppm = 1.5;
    stored.volume = 0.3;
    stored.squelch = 8;
    stored.sampleRate = 3'000'000.0;  // no width has it
    ASSERT_TRUE(stored.save());
    makeEngine();
    EXPECT_EQ(engine->frequency(), 145'500'000.0);
    EXPECT_EQ(engine->mode(), DemodMode::nfm);
    EXPECT_EQ(engine->bandwidth(), 12'500.0);
    EXPECT_TRUE(engine->autoGain());  // absent: on
    EXPECT_EQ(engine->ppm(), 1.5);
    EXPECT_TRUE(engine->squelchOn());
    EXPECT_EQ(engine->squelchLevel(), 8.0);
    EXPECT_EQ(engine->viewWidth(), ViewWidth::narrow);
    EXPECT_FALSE(engine->narrowFilter());
}

TEST_F(RadioEngineTest, ReplaysAGeneratedFileAtItsOwnCentre) {
    makeEngine();
    FakeLibrary library;
    engine->setLibrary(&library);
    QString folder = AppPaths::support();
    QString meta = writeSigmf(folder, QStringLiteral("pass"), 2'400'000.0, 100'000'000.0, 0.6);
    // With the narrow filter's plan a listening-time placement would move the centre off the
    // file's: the replay must not.
    engine->setNarrowFilter(true);

    EXPECT_EQ(engine->openIQFile(meta), std::nullopt);
    ASSERT_EQ(engine->activity(), Activity::replaying);
    ASSERT_EQ(library.items.size(), 1u);
    EXPECT_EQ(engine->status(), QStringLiteral("Replaying pass"));
    // The tuned 104.9 MHz lies outside the file: the channel moves a quarter of the width above
    // the file's centre, and the centre stays the file's.
    EXPECT_EQ(engine->centerFrequency(), 100'000'000.0);
    EXPECT_EQ(engine->frequency(), 100'600'000.0);
    EXPECT_EQ(engine->sampleRate(), 2'400'000.0);
    quint64 revision = engine->waterfallRevision();
    ASSERT_TRUE(waitUntil([&] { return engine->status() == QStringLiteral("Replay finished"); }));
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_GT(engine->waterfallRevision(), revision);
    EXPECT_GT(engine->replayPosition(), 0.5);
    EXPECT_FALSE(engine->replaying().has_value());

    // Opening the same file again replays the entry already listed.
    EXPECT_EQ(engine->openIQFile(meta), std::nullopt);
    EXPECT_EQ(library.items.size(), 1u);
    EXPECT_EQ(engine->activity(), Activity::replaying);
    engine->stop();
    EXPECT_EQ(engine->status(), QStringLiteral("Replay finished"));
    engine->setLibrary(nullptr);
}

TEST_F(RadioEngineTest, OpenIQFileRefusesWhatItCannotPlay) {
    makeEngine();
    FakeLibrary library;
    engine->setLibrary(&library);
    QString folder = AppPaths::support();
    struct Row {
        const char* name;
        QString path;
        QString message;  // empty: any message
    };
    const Row rows[] = {
        {"missing_file", folder + QStringLiteral("/nothing.sigmf-meta"), QString()},
        { "too_wide", writeSigmf(folder, QStringLiteral("wide"),  20'000'000.0, 100e6, 0.001),
         QStringLiteral("This recording is 20 MHz wide. Sondrelix plays recordings from 100 kHz "
                        "to 12 MHz wide.")},
        {                                         "empty",    writeSigmf(folder, QStringLiteral("empty"), 2'400'000.0, 100e6, 0.0),
         QStringLiteral("The recording is empty.")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::optional<QString> message = engine->openIQFile(row.path);
        ASSERT_TRUE(message.has_value());
        EXPECT_FALSE(message->isEmpty());
        if (!row.message.isEmpty()) {
            EXPECT_EQ(*message, row.message);
        }
        EXPECT_EQ(engine->activity(), Activity::idle);
        EXPECT_TRUE(library.items.empty());
    }
    engine->setLibrary(nullptr);
}

TEST_F(RadioEngineTest, ScanAndAircraftWatchRunTheirThreads) {
    int id = addReceiver();
    makeEngine();
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);

    engine->toggleScan();  // stops listening first
    ASSERT_EQ(engine->activity(), Activity::scanning);
    EXPECT_EQ(engine->status(), QStringLiteral("Scanning"));
    EXPECT_TRUE(internals().scannerRunning());
    EXPECT_EQ(engine->sampleRate(), Scanner::sampleRate());
    engine->toggleScan();
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_EQ(engine->status(), QStringLiteral("Stopped"));  // the bar shows "Receiver ready"
    EXPECT_FALSE(internals().scannerRunning());

    engine->toggleAircraft();
    ASSERT_EQ(engine->activity(), Activity::tracking);
    EXPECT_EQ(engine->status(), QStringLiteral("Watching for aircraft on 1090 MHz"));
    EXPECT_TRUE(internals().trackerRunning());
    EXPECT_NEAR(msiemu::state(id).tunedHz, 1'090'000'000.0, 1'000.0);
    EXPECT_NEAR(msiemu::state(id).sampleRateSps, 6'000'000.0, 1.0);
    internals().pollNow();
    EXPECT_EQ(engine->status(), QStringLiteral("Watching for aircraft on 1090 MHz"));

    engine->toggle();  // from the watch straight to listening
    EXPECT_EQ(engine->activity(), Activity::listening);
    EXPECT_FALSE(internals().trackerRunning());
    engine->stop();
}

TEST_F(RadioEngineTest, BandRecordingHoldsTheCentreAndIsListed) {
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    FakeLibrary library;
    engine->setLibrary(&library);
    engine->toggleBandRecording();
    ASSERT_TRUE(engine->recordingIQ());
    // Far enough to move the centre when not recording; the file's centre stays put instead and
    // the channel stays inside the recorded band.
    engine->setFrequency(105'300'000.0);
    EXPECT_EQ(engine->centerFrequency(), 104'300'000.0);
    engine->setFrequency(106'000'000.0);
    EXPECT_EQ(engine->centerFrequency(), 104'300'000.0);
    EXPECT_EQ(engine->frequency(), 104'300'000.0 + 0.45 * 2'400'000.0);
    QThread::msleep(100);
    engine->stop();  // ends and lists the recording
    EXPECT_FALSE(engine->recordingIQ());
    ASSERT_EQ(library.items.size(), 1u);
    const Recording& entry = library.items.front();
    EXPECT_EQ(entry.kind, Recording::Kind::band);
    EXPECT_EQ(entry.frequency, 104'300'000.0);
    EXPECT_EQ(entry.title, QStringLiteral("Band around 104.3 MHz"));
    EXPECT_EQ(entry.sampleRate, 2'400'000.0);
    EXPECT_GT(entry.duration, 0.0);
    engine->setLibrary(nullptr);
}

// A band recording the person stops is in the library's file when Stop returns: a kill at once
// after it must not bring it back as a recording a crash left behind.
TEST_F(RadioEngineTest, AStoppedBandRecordingIsInTheLibraryFileWhenStopReturns) {
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    const QString path = QDir(AppPaths::support()).filePath(QStringLiteral("stop-library.json"));
    Library library(path, false);
    engine->setLibrary(&library);
    engine->toggleBandRecording();
    ASSERT_TRUE(engine->recordingIQ());
    // Some samples on disk, so that the recording is kept.
    const QDir folder(AppPaths::recordings());
    ASSERT_TRUE(waitUntil([&] {
        for (const QFileInfo& file :
             folder.entryInfoList({QStringLiteral("*.sigmf-data")}, QDir::Files)) {
            if (file.size() > 0) {
                return true;
            }
        }
        return false;
    }));
    engine->toggleBandRecording();
    ASSERT_FALSE(engine->recordingIQ());
    const std::optional<QByteArray> stored = readWholeFile(path);  // no event loop ran since
    ASSERT_TRUE(stored.has_value());
    const LibraryFile::Decoded decoded = LibraryFile::decode(*stored);
    ASSERT_EQ(decoded.items.size(), 1u);
    EXPECT_EQ(decoded.items.front().kind, Recording::Kind::band);
    EXPECT_EQ(decoded.items.front().id, library.items().front().id);
    engine->stop();
    engine->setLibrary(nullptr);
}

TEST_F(RadioEngineTest, AudioRecordingOfTransmissionsTurnsTheSquelchOn) {
    makeEngine();
    engine->toggleAudioRecording();  // idle: nothing
    EXPECT_FALSE(engine->recordingAudio());
    addReceiver();
    engine->refreshDevices();
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    EXPECT_FALSE(engine->squelchOn());
    engine->toggleAudioRecording();
    EXPECT_TRUE(engine->recordingAudio());
    EXPECT_TRUE(engine->squelchOn());
    engine->stop();
    EXPECT_FALSE(engine->recordingAudio());
}

TEST_F(RadioEngineTest, ArrivingReceiverIsListed) {
    makeEngine({}, true);
    EXPECT_EQ(engine->status(), QStringLiteral("Plug in your receiver"));
    addReceiver();
    ASSERT_TRUE(waitUntil([&] { return engine->devices().size() == 1; }));
    EXPECT_EQ(engine->status(), QStringLiteral("Ready"));
}

TEST_F(RadioEngineTest, StalledStreamIsReportedThenRecoveredOrGivenUp) {
    int id = listenToBroadcast();
    ASSERT_EQ(engine->activity(), Activity::listening);
    // Short watchdog times keep the test quick; the engine leaves the driver's own otherwise.
    ASSERT_EQ(msi_set_watchdog(internals().device(), 300, 50), MSI_OK);
    msiemu::stall(id, false);
    ASSERT_TRUE(waitUntil(
        [&] { return engine->status() == QStringLiteral("Reconnecting to the receiver..."); }));
    msiemu::resume(id);
    ASSERT_TRUE(waitUntil([&] { return engine->status() == QStringLiteral("Listening"); }));
    EXPECT_EQ(engine->activity(), Activity::listening);

    ASSERT_EQ(msi_set_watchdog(internals().device(), 100, 1), MSI_OK);
    msiemu::stall(id, false);
    ASSERT_TRUE(waitUntil(
        [&] { return engine->status() == QStringLiteral("The receiver stopped sending data"); }));
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_EQ(internals().device(), nullptr);
}

TEST_F(RadioEngineTest, ReplayYieldsOnlyToTheAircraftWatch) {
    int id = addReceiver();
    makeEngine();
    engine->setReplayLoops(true);
    QString meta =
        writeSigmf(AppPaths::support(), QStringLiteral("loop"), 2'400'000.0, 145'000'000.0, 0.2);
    engine->setFrequency(145'500'000.0);  // inside the file's band: stays
    EXPECT_EQ(engine->openIQFile(meta), std::nullopt);
    ASSERT_EQ(engine->activity(), Activity::replaying);
    EXPECT_EQ(engine->frequency(), 145'500'000.0);

    engine->listen();
    engine->toggle();
    engine->startScan();
    EXPECT_EQ(engine->activity(), Activity::replaying);
    EXPECT_FALSE(msiemu::state(id).streaming);

    engine->startAircraft();
    EXPECT_EQ(engine->activity(), Activity::tracking);
    EXPECT_FALSE(engine->replaying().has_value());
    engine->stop();
    EXPECT_EQ(engine->status(), QStringLiteral("Stopped"));
}

TEST_F(RadioEngineTest, DebugAidsPretendAReceiverAndShowAircraft) {
    makeEngine();
    EngineCapture::pretendReceiver(*engine);
    EXPECT_EQ(engine->devices().size(), 1u);
    EXPECT_EQ(engine->status(), QStringLiteral("Ready"));
    Aircraft a;
    a.icao = 0xABC123;
    a.messages = 3;
    Aircraft b;
    b.icao = 0x400000;
    b.messages = 4;
    EngineCapture::showAircraft(*engine, {a, b});
    ASSERT_EQ(engine->aircraft().size(), 2u);
    EXPECT_EQ(engine->aircraft()[0].icao, 0xABC123u);
    EXPECT_EQ(engine->aircraftMessages(), 7);
}

TEST_F(RadioEngineTest, NoiseFloorFollowsFramesAndTheSquelchFollowsTheFloor) {
    addReceiver();
    makeEngine();
    engine->setMode(DemodMode::nfm);
    engine->setFrequency(145'500'000.0);
    engine->setSquelchOn(true);
    engine->setSquelchLevel(8.0);
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    ASSERT_EQ(engine->noiseFloor(), -75.0f);  // no frame has run on this thread yet
    const float aboveFloor = engine->squelchDB() - engine->noiseFloor();
    quint64 revision = engine->waterfallRevision();
    // The first frame of a run sets the floor; a later one 1 dB off moves it by a twentieth.
    internals().deliverFrameNow(std::vector<float>(4096, -95.0f), -60.0f);
    EXPECT_FLOAT_EQ(engine->noiseFloor(), -95.0f);
    EXPECT_EQ(engine->signalDB(), -60.0f);
    EXPECT_EQ(engine->waterfallRevision(), revision + 1);
    for (int k = 0; k < noise_floor::kSettleFrames; ++k) {
        internals().deliverFrameNow(std::vector<float>(4096, -95.0f), -60.0f);
    }
    internals().deliverFrameNow(std::vector<float>(4096, -94.0f), -60.0f);
    EXPECT_FLOAT_EQ(engine->noiseFloor(), -94.95f);
    EXPECT_NEAR(engine->squelchDB() - engine->noiseFloor(), aboveFloor, 1e-3);

    engine->stop();
    revision = engine->waterfallRevision();
    internals().deliverFrameNow(std::vector<float>(4096, -20.0f), -10.0f);
    EXPECT_EQ(engine->waterfallRevision(), revision);
    EXPECT_FLOAT_EQ(engine->noiseFloor(), -94.95f);
}

// The waterfall's history stays under the scale it was drawn against: a retune that moves the
// tuner centre a little carries a station's band along the rows, and one to another band clears
// them, so a wide broadcast never stands under a marine channel.
TEST_F(RadioEngineTest, WaterfallHistoryFollowsTheScaleAcrossRetunes) {
    addReceiver();
    makeEngine();
    engine->setMode(DemodMode::wfm);
    engine->setFrequency(104'900'000.0);
    engine->listen();
    ASSERT_EQ(engine->activity(), Activity::listening);
    const WaterfallBuffer& waterfall = engine->waterfall();
    const auto white = WaterfallBuffer::palette()[255];

    // One frame with a 180 kHz broadcast at 104.9 MHz well above a flat floor. Nothing runs the
    // event loop below, so no frame of the DSP thread lands between these lines.
    const double rate = engine->sampleRate();
    const double low = engine->centerFrequency() - rate / 2;
    std::vector<float> bins(4096, -95.0f);
    for (size_t i = 0; i < bins.size(); ++i) {
        const double hz = low + (static_cast<double>(i) + 0.5) * rate / 4096.0;
        if (std::abs(hz - 104'900'000.0) < 90'000.0) {
            bins[i] = -30.0f;
        }
    }
    internals().deliverFrameNow(bins, -30.0f);
    // The middle of the lit columns of the newest row, in frequency under the current scale.
    auto litCentreHz = [&]() -> std::optional<double> {
        const auto* row = waterfall.pixels().data()
                          + static_cast<size_t>(waterfall.top()) * size_t(waterfall.width());
        double sum = 0;
        int lit = 0;
        for (int x = 0; x < waterfall.width(); ++x) {
            if (row[x] == white) {
                sum += x + 0.5;
                ++lit;
            }
        }
        if (lit == 0) {
            return std::nullopt;
        }
        return engine->viewStart() + sum / lit / waterfall.width() * engine->viewSpan();
    };
    const double column = engine->viewSpan() / waterfall.width();
    ASSERT_TRUE(litCentreHz().has_value());
    EXPECT_NEAR(*litCentreHz(), 104'900'000.0, 2 * column);

    // A step up that moves the centre while 104.9 MHz stays in view.
    const double centre = engine->centerFrequency();
    quint64 revision = engine->waterfallRevision();
    engine->setFrequency(105'300'000.0);
    ASSERT_NE(engine->centerFrequency(), centre);
    ASSERT_GT(104'900'000.0, engine->viewStart());
    EXPECT_GT(engine->waterfallRevision(), revision);
    ASSERT_TRUE(litCentreHz().has_value());
    EXPECT_NEAR(*litCentreHz(), 104'900'000.0, 2 * column);

    // Channel 16: the broadcast is nowhere in the new span; nothing of it may remain.
    revision = engine->waterfallRevision();
    engine->setMode(DemodMode::nfm);
    engine->setFrequency(156'800'000.0);
    EXPECT_GT(engine->waterfallRevision(), revision);
    for (uint32_t pixel : waterfall.pixels()) {
        ASSERT_EQ(pixel, WaterfallBuffer::kEmptyPixel);
    }
    engine->stop();
}

// Sound passes the squelch only while the tuned channel's signal stands above the squelch level:
// a narrow FM tone about 30 dB above the channel's noise opens a squelch at 10 dB and not one at
// 50 dB, and the noise alone does not open one at 10 dB.
TEST_F(RadioEngineTest, SquelchPassesOnlyASignalAboveItsLevel) {
    struct Case {
        const char* name;
        bool signal;
        double levelDb;
        bool heard;
    };
    const Case cases[] = {
        {"signal_above_the_level", true,  10.0, true },
        {"signal_below_the_level", true,  50.0, false},
        {"noise_alone",            false, 10.0, false},
    };
    constexpr double kChannelHz = 145'500'000.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine.reset();
        msiemu::reset();
        msiemu::Scene scene;
        if (c.signal) {
            sig::Clock clock;
            clock.rate_hz = 48'000.0;
            auto source =
                std::make_shared<sig::FmSource>(clock, 0.0, 1.0, sig::tone(1000.0, 0.8), 2'500.0);
            scene.sources.push_back(msiemu::makeStreamSource(
                kChannelHz, clock.rate_hz,
                [source](float* iq, size_t pairs) { source->generate(iq, pairs); }, -103.0));
        }
        scene.sources.push_back(msiemu::makeNoise(-110.0));
        addReceiver(scene);
        makeEngine();
        engine->setMode(DemodMode::nfm);
        engine->setFrequency(kChannelHz);
        engine->setAutoGain(false);
        engine->setGain(40.0);
        engine->setSquelchOn(true);
        engine->setSquelchLevel(c.levelDb);
        engine->listen();
        ASSERT_EQ(engine->activity(), Activity::listening);

        // A second of frames settles the floor the squelch stands on; what was played before
        // that is let go.
        quint64 start = engine->waterfallRevision();
        ASSERT_TRUE(waitUntil([&] { return engine->waterfallRevision() >= start + 25; }));
        std::vector<float> out(48'000);
        ASSERT_TRUE(audio->pull(out.data(), out.size()));
        // Then 15 more frames' worth of sound: the DSP thread demodulates as it makes them.
        start = engine->waterfallRevision();
        double energy = 0.0;
        out.assign(480, 0.0f);
        ASSERT_TRUE(waitUntil([&] {
            if (audio->pull(out.data(), out.size())) {
                for (float v : out) {
                    energy += double(v) * v;
                }
            }
            return engine->waterfallRevision() >= start + 15;
        }));
        if (c.heard) {
            EXPECT_GT(energy, 1.0);
        } else {
            EXPECT_LT(energy, 1e-6);
        }
    }
}

// Counts what reaches the transcription queue.
class FakeTranscriber : public ClipTranscriber {
public:
    void enqueue(const Recording& recording) override { queued.push_back(recording); }
    std::vector<Recording> queued;
};

TEST_F(RadioEngineTest, ContinuousAudioRecordingListsOneClip) {
    listenToBroadcast("CITY FM");
    ASSERT_EQ(engine->activity(), Activity::listening);
    FakeLibrary library;
    FakeTranscriber transcriber;
    engine->setLibrary(&library);
    engine->setTranscriber(&transcriber);
    engine->setRecordMode(RecordMode::continuous);
    const QStringList before =
        QDir(AppPaths::recordings()).entryList({QStringLiteral("*.wav")}, QDir::Files);
    engine->toggleAudioRecording();
    ASSERT_TRUE(engine->recordingAudio());
    EXPECT_FALSE(engine->squelchOn());
    QString title = engine->currentTitle();
    // Recording goes on until the clip holds more than a tenth of a second, however slowly a
    // busy machine makes it: 48,000 bytes of 16-bit audio on the disk (the file's own buffer
    // keeps back at most 16 KiB) are at least a third of a second.
    ASSERT_TRUE(waitUntil(
        [&] {
            for (const QFileInfo& file :
                 QDir(AppPaths::recordings())
                     .entryInfoList({QStringLiteral("*.wav")}, QDir::Files)) {
                if (!before.contains(file.fileName()) && file.size() > 48'000) {
                    return true;
                }
            }
            return false;
        },
        30'000));
    engine->toggleAudioRecording();
    EXPECT_FALSE(engine->recordingAudio());
    ASSERT_TRUE(waitUntil([&] { return library.items.size() == 1; }));
    const Recording& clip = library.items.front();
    EXPECT_EQ(clip.kind, Recording::Kind::audio);
    EXPECT_EQ(clip.trigger, Recording::Trigger::manual);
    EXPECT_EQ(clip.title, title);
    EXPECT_EQ(clip.frequency, 104'900'000.0);
    EXPECT_EQ(clip.presetID, QStringLiteral("fm"));
    EXPECT_EQ(clip.sampleRate, 48'000.0);
    EXPECT_GT(clip.duration, 0.1);
    EXPECT_EQ(engine->clipsThisSession(), 1);
    EXPECT_TRUE(transcriber.queued.empty());  // continuous clips are not transcribed
    engine->stop();
    engine->setLibrary(nullptr);
    engine->setTranscriber(nullptr);
}

// Keeps the activity log off the desktop's notification service.
class QuietNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
    void notify(const QString&, const QString&, const QString&, std::optional<double>) override {}
};

TEST_F(RadioEngineTest, RdsStationNameReachesTheActivityLog) {
    if (kBelowRealTime) {
        GTEST_SKIP() << "needs the signal chain at real-time speed";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ActivityLog log(folder.filePath(QStringLiteral("activity.json")), {},
                    std::make_unique<QuietNotifier>());
    // A sweep heard the broadcast and a neighbour 400 kHz up, both still nameless.
    SweepReport sweep;
    sweep.date = ActivityLog::Environment{}.clock();
    sweep.duration = 10;
    sweep.stations = {
        {104'900'000.0, 30.0f},
        {105'300'000.0, 20.0f},
    };
    log.record(sweep);
    ASSERT_EQ(log.stations().size(), 2u);

    listenToBroadcast("CITY FM");
    ASSERT_EQ(engine->activity(), Activity::listening);
    engine->setActivityLog(&log);
    struct Detach {
        RadioEngine* engine;
        ~Detach() { engine->setActivityLog(nullptr); }
    } detach{engine.get()};

    // The poll timer hands the decoded name over; no test call drives it.
    ASSERT_TRUE(waitUntil([&] { return log.stations().at(104'900'000.0).name.has_value(); }));
    EXPECT_EQ(*log.stations().at(104'900'000.0).name, QStringLiteral("CITY FM"));
    EXPECT_FALSE(log.stations().at(105'300'000.0).name.has_value());
    EXPECT_TRUE(log.hasUnsavedChanges());
    engine->stop();
}

// Listening before any scan: the log has no station yet, and takes this one in under the name it
// sends, on its broadcast channel. Its SNR is left for a sweep to measure: the listening channel's
// is another measure.
TEST_F(RadioEngineTest, RdsNameOfAStationNotYetLoggedIsKept) {
    if (kBelowRealTime) {
        GTEST_SKIP() << "needs the signal chain at real-time speed";
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ActivityLog log(folder.filePath(QStringLiteral("activity.json")), {},
                    std::make_unique<QuietNotifier>());
    listenToBroadcast("CITY FM");
    ASSERT_EQ(engine->activity(), Activity::listening);
    engine->setActivityLog(&log);
    struct Detach {
        RadioEngine* engine;
        ~Detach() { engine->setActivityLog(nullptr); }
    } detach{engine.get()};

    ASSERT_TRUE(waitUntil([&] { return !log.stations().empty(); }));
    ASSERT_EQ(log.stations().size(), 1u);
    const ActivityStation& station = log.stations().begin()->second;
    EXPECT_EQ(station.frequency, 104'900'000.0);
    EXPECT_EQ(station.name, QStringLiteral("CITY FM"));
    EXPECT_FALSE(station.snrDB.has_value());
    EXPECT_TRUE(log.hasUnsavedChanges());
    engine->stop();
}

TEST_F(RadioEngineTest, ListenToAnEntryStopsTheScanAndTakesItsSettings) {
    int id = addReceiver();
    makeEngine();
    auto channel = [](double hz, const char* preset, DemodMode mode) {
        ChannelActivity c;
        c.frequency = hz;
        c.presetID = QString::fromLatin1(preset);
        c.mode = mode;
        return c;
    };
    auto signal = [](double hz, const char* preset, DemodMode mode) {
        ActiveSignal s;
        s.frequency = hz;
        s.presetID = QString::fromLatin1(preset);
        s.mode = mode;
        s.bandwidth = 3'000.0;  // a measurement, not the channel's width
        return s;
    };
    struct Row {
        const char* name;
        std::function<void(RadioEngine&)> open;
        double frequency;
        DemodMode mode;
        double bandwidth;  // the band's width, else the mode's default
    };
    const Row rows[] = {
        {"watched_channel",
         [&](RadioEngine& e) { e.listen(channel(156'800'000.0, "marine", DemodMode::nfm)); },
         156'800'000.0, DemodMode::nfm, 12'500.0                                   },
        {"scan_hit",               [&](RadioEngine& e) { e.listen(signal(118'100'000.0, "air", DemodMode::am)); },
         118'100'000.0, DemodMode::am,  8'000.0                                    },
        {"band_no_longer_planned",
         [&](RadioEngine& e) { e.listen(channel(433'920'000.0, "gone", DemodMode::am)); },
         433'920'000.0, DemodMode::am,  DemodMode(DemodMode::am).defaultBandwidth()},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        engine->startScan();
        ASSERT_EQ(engine->activity(), Activity::scanning);
        row.open(*engine);
        EXPECT_EQ(engine->activity(), Activity::listening);
        EXPECT_FALSE(internals().scannerRunning());
        EXPECT_EQ(engine->frequency(), row.frequency);
        EXPECT_EQ(engine->mode(), row.mode);
        EXPECT_EQ(engine->bandwidth(), row.bandwidth);
        // The receiver is tuned so the channel lies inside the captured band.
        ASSERT_NE(internals().device(), nullptr);
        EXPECT_LT(std::abs(msiemu::state(id).tunedHz - row.frequency), 0.5 * engine->sampleRate());
        ASSERT_TRUE(waitUntil([&] {
            auto current = internals().dsp().currentMode();
            return current && current->first == row.mode;
        }));
    }
    engine->stop();
}

TEST_F(RadioEngineTest, ReplaySeeksPausesAndResumes) {
    makeEngine();
    // Without a replay a seek only moves the published position, and pausing does nothing.
    engine->seekReplay(30.0);
    EXPECT_EQ(engine->replayPosition(), 30.0);
    engine->toggleReplayPause();
    EXPECT_FALSE(engine->replayPaused());
    EXPECT_EQ(engine->activity(), Activity::idle);

    QString meta =
        writeSigmf(AppPaths::support(), QStringLiteral("long"), 2'400'000.0, 100'000'000.0, 2.0);
    ASSERT_EQ(engine->openIQFile(meta), std::nullopt);
    ASSERT_EQ(engine->activity(), Activity::replaying);
    // A new replay starts from the top, not at the position left by an earlier seek.
    EXPECT_EQ(engine->replayPosition(), 0.0);
    ASSERT_TRUE(waitUntil([&] { return engine->replayPosition() > 0.05; }));
    EXPECT_LT(engine->replayPosition(), 1.0);

    // Forward: the feeder reads on from the new place.
    engine->seekReplay(1.2);
    EXPECT_EQ(engine->replayPosition(), 1.2);
    ASSERT_TRUE(waitUntil([&] { return engine->replayPosition() > 1.25; }));

    // Paused: the position holds and the replay does not run out. The reports already queued
    // land at once; after them a paused feeder sends at most the report of the turn it was in
    // when the pause came (a running one reports every 0.2 s), however long anything takes.
    engine->toggleReplayPause();
    EXPECT_TRUE(engine->replayPaused());
    QCoreApplication::sendPostedEvents(engine.get());
    int moves = 0;
    QObject moved;
    QObject::connect(engine.get(), &RadioEngine::replayPositionChanged, &moved, [&] { ++moves; });
    waitUntil([] { return false; }, 1200);
    EXPECT_LE(moves, 1);
    EXPECT_EQ(engine->activity(), Activity::replaying);

    // A seek while paused takes effect on resuming, which continues from there.
    engine->seekReplay(0.3);
    engine->toggleReplayPause();
    EXPECT_FALSE(engine->replayPaused());
    ASSERT_TRUE(waitUntil([&] {
        double p = engine->replayPosition();
        return p > 0.35 && p < 1.0;
    }));
    ASSERT_TRUE(waitUntil([&] { return engine->status() == QStringLiteral("Replay finished"); }));
    EXPECT_EQ(engine->activity(), Activity::idle);
    EXPECT_GT(engine->replayPosition(), 1.9);
}

}  // namespace

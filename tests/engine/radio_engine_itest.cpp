// SPDX-License-Identifier: MIT
// The radio engine end to end: the real driver on the emulated receiver, the real kernels and
// DSP thread, and the null sound output, under a bare QCoreApplication.
#define QT_NO_KEYWORDS

#include <cmath>
#include <functional>
#include <memory>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <gtest/gtest.h>
#include <libusb.h>

#include "engine/dsp_worker.h"
#include "engine/radio_engine.h"
#include "engine/radio_settings.h"
#include "library/sigmf_writer.h"
#include "msi_emulator.h"
#include "platform/app_paths.h"
#include "platform/null_audio_backend.h"
#include "signals.h"
#include "td_ring.h"

namespace sig = sondrelix::signals;

namespace {

// Builds the one application object on the first call and returns it afterwards. QCoreApplication
// keeps references to argc and argv for as long as it lives, so both are static too.
QCoreApplication& app() {
    static int argc = 1;
    static char name[] = "radio_engine_itest";
    static char* argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return instance;
}

// Runs the main thread's queued tasks until `done` holds. The limit only keeps a broken build from
// hanging; it is not a measurement.
bool waitUntil(const std::function<bool()>& done, int limitMs = 8000) {
    QElapsedTimer timer;
    timer.start();
    // The condition is tested before events are handled, so one that already holds returns without
    // running queued tasks. It may be called many times, and a condition with side effects must
    // allow for that.
    while (!done()) {
        if (timer.elapsed() > limitMs) {
            // Asks once more instead of returning false, since a condition fed by another thread
            // may have come true after the loop's test.
            return done();
        }
        // Delivers the calls other threads have queued for this one, for about 10 ms at most. With
        // nothing queued it returns at once, so the sleep below keeps the loop from spinning.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
    return true;
}

// A stereo broadcast with RDS around `centreHz`, as the receiver's antenna would see it.
std::shared_ptr<msiemu::SignalSource> broadcast(double centreHz, const std::string& ps,
                                                double levelDb) {
    sig::WfmProgram program;
    // The same tone on both sides makes the stereo difference signal zero.
    program.left = sig::tone(1000.0, 0.8);
    program.right = sig::tone(1000.0, 0.8);
    program.rds = true;
    program.station.ps = ps;
    sig::Clock clock;
    clock.rate_hz = 480'000.0;
    auto source = std::make_shared<sig::WfmSource>(clock, 0.0, 1.0, program);
    // The lambda holds its own shared_ptr, which keeps the generator alive as long as the stream
    // source that calls it.
    return msiemu::makeStreamSource(
        centreHz, clock.rate_hz, [source](float* iq, size_t pairs) { source->generate(iq, pairs); },
        levelDb);
}

class RadioEngineTest : public ::testing::Test {
protected:
    // Each test starts with a fresh emulator and no settings file; otherwise a frequency saved by
    // one test would replace the defaults the next one expects.
    void SetUp() override {
        app();
        msiemu::reset();
        QFile::remove(Settings::filePath());
    }
    void TearDown() override {
        // The engine goes first, so whatever it does to the emulated receiver while closing is
        // included in the misuse count checked below.
        engine.reset();
        EXPECT_EQ(msiemu::misuses(), 0);
    }

    int addReceiver(msiemu::Scene scene = {}) {
        int id = msiemu::addDevice({.bus = 1, .address = 4, .ports = {2}});
        msiemu::setScene(id, scene);
        return id;
    }

    void makeEngine(QString audioFailure = {}) {
        auto backend = audioFailure.isEmpty() ? std::make_unique<NullAudioBackend>()
                                              : std::make_unique<NullAudioBackend>(audioFailure);
        // The raw pointer is taken before ownership moves through the environment to the engine.
        // It lets a test pull sound, and must not be used once the engine is destroyed.
        audio = backend.get();
        RadioEngine::Environment env;
        env.audioBackend = std::move(backend);
        engine = std::make_unique<RadioEngine>(std::move(env));
    }

    // Listening at the defaults on a receiver hearing a broadcast at 104.9 MHz.
    int listenToBroadcast(const std::string& ps = "CITY FM") {
        // The receiver is added before the engine is built, so it is there when the engine first
        // looks for devices. The noise lies 50 dB below the broadcast.
        msiemu::Scene scene;
        scene.sources.push_back(broadcast(104'900'000.0, ps, -60.0));
        scene.sources.push_back(msiemu::makeNoise(-110.0));
        int id = addReceiver(scene);
        makeEngine();
        engine->listen();
        return id;
    }

    NullAudioBackend* audio = nullptr;
    std::unique_ptr<RadioEngine> engine;
};

TEST_F(RadioEngineTest, FirstStartWithoutReceiverHasDefaultsAndSaysWhy) {
    makeEngine();
    EXPECT_EQ(engine->status(), QStringLiteral("Plug in your receiver"));
    EXPECT_EQ(engine->activity(), RadioEngine::Activity::idle);
    EXPECT_EQ(engine->frequency(), 104'900'000.0);
    EXPECT_EQ(engine->mode(), DemodMode::wfm);
    EXPECT_EQ(engine->bandwidth(), 180'000.0);
    EXPECT_EQ(engine->gain(), 60.0);
    EXPECT_TRUE(engine->autoGain());
    // The receiver is tuned 600 kHz below the station: 104.9 - 0.6 = 104.3 MHz.
    EXPECT_EQ(engine->centerFrequency(), 104'300'000.0);
    EXPECT_EQ(engine->viewWidth(), RadioEngine::ViewWidth::narrow);
    EXPECT_TRUE(engine->devices().empty());
    EXPECT_EQ(engine->waterfall().width(), 2048);
    EXPECT_EQ(engine->waterfall().height(), 520);
    EXPECT_TRUE(engine->hasPlugMonitor());

    engine->listen();
    EXPECT_EQ(engine->status(), QStringLiteral("Can't open the receiver (device not found)"));
    EXPECT_EQ(engine->activity(), RadioEngine::Activity::idle);
    EXPECT_EQ(engine->device(), nullptr);
}

TEST_F(RadioEngineTest, ReceiverInUseElsewhereIsNamed) {
    int id = addReceiver();
    msiemu::Faults faults;
    // The fault hits claiming the interface, not finding the device. The receiver is therefore
    // still listed and the status is Ready until listening starts.
    faults.claimError = LIBUSB_ERROR_BUSY;
    msiemu::setFaults(id, faults);
    makeEngine();
    EXPECT_EQ(engine->status(), QStringLiteral("Ready"));
    ASSERT_EQ(engine->devices().size(), 1u);

    engine->toggle();
    EXPECT_EQ(engine->status(), QStringLiteral("The receiver is in use by another app"));
    EXPECT_EQ(engine->activity(), RadioEngine::Activity::idle);
}

TEST_F(RadioEngineTest, ListensToBroadcastThroughTheDriver) {
    int id = listenToBroadcast();
    ASSERT_EQ(engine->activity(), RadioEngine::Activity::listening);
    EXPECT_EQ(engine->status(), QStringLiteral("Listening"));
    msiemu::ReceiverState state = msiemu::state(id);
    EXPECT_TRUE(state.streaming);
    EXPECT_NEAR(state.tunedHz, 104'300'000.0, 1'000.0);
    EXPECT_NEAR(state.sampleRateSps, 2'400'000.0, 1.0);

    // Counting from the current revision makes the wait depend on five further waterfall updates,
    // not on ones already made.
    quint64 revision = engine->waterfallRevision();
    ASSERT_TRUE(waitUntil([&] { return engine->waterfallRevision() >= revision + 5; }));
    EXPECT_EQ(engine->spectrum().size(), 4096u);
    EXPECT_GT(engine->noiseFloor(), -199.0f);

    // Sound reaches the output: the null backend plays the part of the audio thread.
    std::vector<float> out(4800);
    // The sum lives outside the condition and grows over several pulls. Silence adds nothing, so a
    // mute chain would run into the time limit.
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
    // The 600 kHz offset is kept on retuning: 105.3 - 0.6 = 104.7 MHz.
    EXPECT_EQ(engine->centerFrequency(), 104'700'000.0);
    EXPECT_NEAR(msiemu::state(id).tunedHz, 104'700'000.0, 1'000.0);
    engine->setAutoGain(false);
    // The driver is expected to report whole decibels, so 30.4 reads back as 30.
    engine->setGain(30.4);
    EXPECT_EQ(msi_get_gain(engine->device()), 30);
    EXPECT_EQ(msi_get_agc(engine->device()), 0);
    engine->setMode(DemodMode::nfm);
    EXPECT_EQ(engine->bandwidth(), DemodMode(DemodMode::nfm).defaultBandwidth());
    // The DSP side takes up the new mode later than the setter returns, hence the wait; until a
    // mode is there the optional may be empty.
    ASSERT_TRUE(waitUntil([&] {
        auto current = engine->dsp().currentMode();
        return current && current->first == DemodMode::nfm;
    }));

    engine->stop();
    EXPECT_EQ(engine->status(), QStringLiteral("Stopped"));
    EXPECT_FALSE(msiemu::state(id).streaming);
    // Reads the file back to show that the settings are on disk once stop() has returned.
    auto saved = Settings::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->frequency, 105'300'000.0);
    EXPECT_EQ(saved->mode, DemodMode::nfm);
}

TEST_F(RadioEngineTest, ReadsTheStationNameFromRds) {
    listenToBroadcast("CITY FM");
    ASSERT_EQ(engine->activity(), RadioEngine::Activity::listening);
    // RDS sends the name in pieces spread over several groups, so it can only appear after some
    // reception time. The name field holds eight characters and CITY FM has seven; the expected
    // text carries no padding.
    ASSERT_TRUE(waitUntil([&] { return engine->rds().stationName.has_value(); }, 8000));
    EXPECT_EQ(*engine->rds().stationName, QStringLiteral("CITY FM"));
    EXPECT_EQ(engine->currentTitle(), QStringLiteral("CITY FM 104.9 MHz"));
}

TEST_F(RadioEngineTest, UnpluggedReceiverStopsListeningAndLeavesTheList) {
    int id = listenToBroadcast();
    ASSERT_EQ(engine->activity(), RadioEngine::Activity::listening);
    // Differs from the default of 104.9 MHz, so the saved value checked at the end can't be a
    // default.
    engine->setFrequency(101'000'000.0);
    msiemu::unplug(id);
    // Only the status is waited for. The checks after it run at once, so the engine must already
    // be idle, with the device closed and the list emptied.
    ASSERT_TRUE(
        waitUntil([&] { return engine->status() == QStringLiteral("Receiver unplugged"); }));
    EXPECT_EQ(engine->activity(), RadioEngine::Activity::idle);
    EXPECT_EQ(engine->device(), nullptr);
    EXPECT_TRUE(engine->devices().empty());
    auto saved = Settings::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->frequency, 101'000'000.0);
}

TEST_F(RadioEngineTest, SilentOutputStaysVisibleWhileListening) {
    addReceiver();
    makeEngine(QStringLiteral("No output device"));
    engine->listen();
    ASSERT_EQ(engine->activity(), RadioEngine::Activity::listening);
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: No output device"));
    // A poll during listening must not replace the audio message with the plain listening status.
    engine->pollNow();
    EXPECT_EQ(engine->status(), QStringLiteral("Audio: No output device"));
    // The next run with working sound says "Listening" again.
    engine->stop();
}

TEST_F(RadioEngineTest, TeardownWhileListeningEndsThreadsAndSaves) {
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), RadioEngine::Activity::listening);
    engine->setFrequency(99'000'000.0);
    // Waits for a few frames so that the engine is destroyed with its processing under way, not
    // while still starting.
    ASSERT_TRUE(waitUntil([&] { return engine->waterfallRevision() > 2; }));
    // There is no stop() before this: the destructor alone has to end the run and write the
    // settings.
    engine.reset();
    auto saved = Settings::load();
    ASSERT_TRUE(saved.has_value());
    EXPECT_EQ(saved->frequency, 99'000'000.0);
}

TEST_F(RadioEngineTest, FramesOfAnEarlierRunAreNotApplied) {
    listenToBroadcast();
    ASSERT_EQ(engine->activity(), RadioEngine::Activity::listening);
    // The DSP thread queues about seven frames in 300 ms while the main thread is busy; a restart
    // follows before any of them runs. Only frames of the new run may reach the waterfall, and
    // that run has had a few milliseconds to make at most one.
    QThread::msleep(300);
    // No events are processed between stop() and listen(), so the old run's frames are still
    // queued when the new run begins.
    engine->stop();
    engine->listen();
    ASSERT_EQ(engine->activity(), RadioEngine::Activity::listening);
    // Read after the restart, so any change made by listen() itself is not counted. Seven old
    // frames getting through would raise it by seven and break the limit of one.
    quint64 revision = engine->waterfallRevision();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    EXPECT_LE(engine->waterfallRevision(), revision + 1);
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
    // The file must exist before makeEngine(), because the engine reads it while being
    // constructed.
    ASSERT_TRUE(stored.save());
    makeEngine();
    EXPECT_EQ(engine->frequency(), 145'500'000.0);
    EXPECT_EQ(engine->mode(), DemodMode::nfm);
    EXPECT_EQ(engine->bandwidth(), 12'500.0);
    EXPECT_TRUE(engine->autoGain());  // absent: on
    EXPECT_EQ(engine->ppm(), 1.5);
    // No on/off flag is stored for the squelch; the stored level of 8 is enough to turn it on.
    EXPECT_TRUE(engine->squelchOn());
    EXPECT_EQ(engine->squelchLevel(), 8.0);
    EXPECT_EQ(engine->viewWidth(), RadioEngine::ViewWidth::narrow);
    EXPECT_FALSE(engine->narrowFilter());
}

}  // namespace

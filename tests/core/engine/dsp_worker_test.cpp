// SPDX-License-Identifier: MIT
#include "core/engine/dsp_worker.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "core/platform/null_audio_backend.h"
#include "core/signal/audio_output.h"
#include "core/signal/rds_decoder.h"
#include "signals.h"
#include "td_ring.h"
#include "wav_check.h"

namespace {

namespace sig = sondrelix::signals;
using namespace std::chrono_literals;

constexpr double kRate = 2'400'000.0;
constexpr double kOffset = 600'000.0;  // the engine tunes a quarter of the rate below the station

struct RingDeleter {
    void operator()(td_ring* r) const { td_ring_destroy(r); }
};
using Ring = std::unique_ptr<td_ring, RingDeleter>;

// A worker on its own ring that collects the frames it hands on (from whichever thread).
struct WorkerFixture {
    explicit WorkerFixture(size_t ringFloats = 1u << 20) : ring(td_ring_create(ringFloats)) {
        worker = std::make_unique<DSPWorker>(ring.get());
        worker->setOnFrame([this](const DSPWorker::Frame& f) {
            std::lock_guard guard(mutex);
            frames.push_back(f);
        });
    }

    std::vector<DSPWorker::Frame> takeFrames() {
        std::lock_guard guard(mutex);
        return std::exchange(frames, {});
    }

    void write(const std::vector<float>& iq) {
        ASSERT_EQ(td_ring_write(ring.get(), iq.data(), iq.size()), iq.size());
    }

    Ring ring;
    std::unique_ptr<DSPWorker> worker;
    std::mutex mutex;
    std::vector<DSPWorker::Frame> frames;
};

// Power of `tone` Hz in x relative to the total power (1.0: all of it), by the Goertzel sum.
double toneShare(const std::vector<float>& x, double toneHz, double rate = 48000.0) {
    const double w = 2.0 * M_PI * toneHz / rate;
    double re = 0.0, im = 0.0, total = 0.0;
    for (size_t n = 0; n < x.size(); ++n) {
        re += x[n] * std::cos(w * static_cast<double>(n));
        im -= x[n] * std::sin(w * static_cast<double>(n));
        total += static_cast<double>(x[n]) * x[n];
    }
    if (total <= 0.0) {
        return 0.0;
    }
    return 2.0 * (re * re + im * im) / (static_cast<double>(x.size()) * total);
}

// Names of this process's threads.
std::vector<std::string> threadNames() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

long countThreads(const std::string& name) {
    const auto names = threadNames();
    return std::count(names.begin(), names.end(), name);
}

TEST(DSPWorker, ReadsWholePairsInBoundedBlocks) {
    struct Row {
        const char* name;
        size_t waiting;
        std::vector<size_t> reads;  // the floats each successive pass reads
        size_t frames;              // spectrum frames made (each pass is 50 ms after the last)
    };
    const Row rows[] = {
        {"one_float_short_of_a_block", 8'191,   {0},                 0},
        {"smallest_block",             8'192,   {8'192, 0},          1},
        {"odd_count_beyond_one_block", 100'001, {65'536, 34'464, 0}, 2},
        {"odd_smallest_block",         8'193,   {8'192, 0},          1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WorkerFixture f;
        ASSERT_TRUE(f.worker->configure(kRate, DemodMode::wfm, 180'000.0, kOffset, 0.7f, -150.0f));
        std::vector<float> iq(row.waiting, 0.01f);
        f.write(iq);
        auto now = DSPWorker::Clock::time_point{} + 1h;
        size_t read = 0;
        for (size_t expected : row.reads) {
            EXPECT_EQ(f.worker->pump(now), expected);
            read += expected;
            now += 50ms;
        }
        EXPECT_EQ(td_ring_available(f.ring.get()), row.waiting - read);
        const auto frames = f.takeFrames();
        EXPECT_EQ(frames.size(), row.frames);
        for (const auto& frame : frames) {
            EXPECT_EQ(frame.spectrum.size(), static_cast<size_t>(DSPWorker::kSpectrumSize));
        }
    }
}

// The frame shows the newest 4,096 pairs of the block, and the channel power the demodulator
// measured on the block before (nothing yet on the first block of a fresh demodulator).
TEST(DSPWorker, FrameShowsTheBlocksEndAndThePreviousChannelPower) {
    WorkerFixture f;
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::wfm, 180'000.0, kOffset, 0.7f, -150.0f));
    const sig::Clock clock{kRate};
    sig::CarrierSource early(clock, 300'000.0, 0.5);
    sig::CarrierSource late(clock, -300'000.0, 0.5);
    constexpr size_t kPairs = 16'384;  // 32,768 floats: one block
    std::vector<float> iq = early.take(kPairs - DSPWorker::kSpectrumSize);
    const auto tail = late.take(DSPWorker::kSpectrumSize);
    iq.insert(iq.end(), tail.begin(), tail.end());
    auto now = DSPWorker::Clock::time_point{} + 1h;
    f.write(iq);
    ASSERT_EQ(f.worker->pump(now), 2 * kPairs);
    f.write(iq);
    ASSERT_EQ(f.worker->pump(now + 100ms), 2 * kPairs);
    const auto frames = f.takeFrames();
    ASSERT_EQ(frames.size(), 2u);

    const auto& s = frames[0].spectrum;
    const auto peak = std::max_element(s.begin(), s.end()) - s.begin();
    const double binHz = kRate / DSPWorker::kSpectrumSize;
    EXPECT_NEAR((static_cast<double>(peak) - DSPWorker::kSpectrumSize / 2) * binHz, -300'000.0,
                2 * binHz);
    EXPECT_FLOAT_EQ(frames[0].channelPower, -120.0f);
    EXPECT_GT(frames[1].channelPower, -120.0f);
}

TEST(DSPWorker, AtMostOneFramePerFortyMilliseconds) {
    WorkerFixture f;
    const std::vector<float> block(8'192, 0.01f);
    const auto t0 = DSPWorker::Clock::time_point{} + 1h;
    struct Pass {
        const char* name;
        std::chrono::milliseconds at;
        size_t frames;
    };
    const Pass passes[] = {
        {"first_block_of_a_run",       0ms,  1},
        {"ten_ms_later",               10ms, 0},
        {"exactly_forty_ms_after",     40ms, 0},
        {"just_over_forty_ms_after",   41ms, 1},
        {"another_block_at_same_time", 41ms, 0},
    };
    for (const Pass& pass : passes) {
        SCOPED_TRACE(pass.name);
        f.write(block);
        ASSERT_EQ(f.worker->pump(t0 + pass.at), block.size());
        EXPECT_EQ(f.takeFrames().size(), pass.frames);
    }
}

TEST(DSPWorker, PendingSettingsApplyOnceAtTheNextBlock) {
    WorkerFixture f;
    EXPECT_FALSE(f.worker->currentMode());
    // Settings given before any demodulator exists wait for the block, not for a configure.
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::wfm, 180'000.0, kOffset, 0.7f, -150.0f));
    f.worker->setMode(DemodMode::nfm, 12'500.0);
    f.worker->setMode(DemodMode::am, 8'000.0);
    f.worker->setOffset(kOffset + 1'000.0);
    f.worker->setOffset(kOffset + 2'000.0);
    EXPECT_EQ(f.worker->currentMode()->first, DemodMode::wfm);
    EXPECT_EQ(f.worker->currentOffset(), kOffset);

    const std::vector<float> block(8'192, 0.01f);
    auto now = DSPWorker::Clock::time_point{} + 1h;
    f.write(block);
    f.worker->pump(now);
    ASSERT_TRUE(f.worker->currentMode());
    EXPECT_EQ(f.worker->currentMode()->first, DemodMode::am);
    EXPECT_DOUBLE_EQ(f.worker->currentMode()->second, 8'000.0);
    EXPECT_EQ(f.worker->currentOffset(), kOffset + 2'000.0);

    // Consumed: a new configure is not overridden by the old pending values on the next block.
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::usb, 2'400.0, 0.0, 0.7f, -150.0f));
    f.write(block);
    f.worker->pump(now + 50ms);
    EXPECT_EQ(f.worker->currentMode()->first, DemodMode::usb);
    EXPECT_EQ(f.worker->currentOffset(), 0.0);
}

// A tune while no thread runs leaves values worked out against that moment's centre; the next
// configure places the channel itself and must not be undone by them at its first block.
TEST(DSPWorker, ConfigureDropsValuesPendingForTheEarlierCentre) {
    WorkerFixture f;
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::wfm, 180'000.0, kOffset, 0.7f, -150.0f));
    f.worker->setOffset(700'000.0);
    f.worker->setMode(DemodMode::nfm, 12'500.0);
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::am, 8'000.0, 900'000.0, 0.7f, -150.0f));

    f.write(std::vector<float>(8'192, 0.01f));
    ASSERT_EQ(f.worker->pump(DSPWorker::Clock::time_point{} + 1h), 8'192u);
    EXPECT_EQ(f.worker->currentOffset(), 900'000.0);
    ASSERT_TRUE(f.worker->currentMode());
    EXPECT_EQ(f.worker->currentMode()->first, DemodMode::am);
    EXPECT_DOUBLE_EQ(f.worker->currentMode()->second, 8'000.0);
}

// A stream at a rate the demodulator cannot take is shown but not played: the demodulator made
// for the previous rate would play it at the wrong pitch.
TEST(DSPWorker, ConfigureAtAnUnusableRateLeavesNoDemodulator) {
    WorkerFixture f;
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::nfm, 12'500.0, 0.0, 0.7f, -150.0f));
    EXPECT_FALSE(f.worker->configure(2'000'000.0, DemodMode::wfm, 180'000.0, 0.0, 0.7f, -150.0f));
    EXPECT_FALSE(f.worker->currentMode());
    EXPECT_DOUBLE_EQ(f.worker->inputRate(), 2'000'000.0);

    auto backend = std::make_unique<NullAudioBackend>();
    AudioOutput output(100, std::move(backend));
    ASSERT_TRUE(output.start());
    f.write(std::vector<float>(8'192, 0.01f));
    EXPECT_EQ(f.worker->pump(DSPWorker::Clock::time_point{} + 1h, &output), 8'192u);
    EXPECT_EQ(output.buffered(), 0u);
    const auto frames = f.takeFrames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_FLOAT_EQ(frames[0].channelPower, -120.0f);
}

// A broadcast FM station generated at 2.4 MS/s and fed through the running DSP thread: its
// programme tone reaches the audio device, RDS names the station, the pilot meter measures the
// clock error, and recording holds the audio from before the sound settings.
class BroadcastThroughWorker : public ::testing::Test {
protected:
    static constexpr double kSeconds = 2.0;
    static constexpr double kPpm = 4.0;

    void SetUp() override {
        auto backend = std::make_unique<NullAudioBackend>();
        device = backend.get();
        // A 1.5 s target: the device can stay idle while the whole 2 s are produced, and the
        // output neither trims nor stretches until less than half of it (0.75 s) is left.
        output = std::make_unique<AudioOutput>(1500, std::move(backend));
        ASSERT_TRUE(output->start());
    }

    // Produces kSeconds of the station into the ring as fast as the worker drains it, then
    // waits for the ring to drain.
    void play(WorkerFixture& f, const sig::WfmProgram& program) {
        const sig::Clock clock{kRate, kPpm, 98'000'000.0};
        sig::WfmSource source(clock, kOffset, 0.5, program);
        constexpr size_t kChunk = 24'000;  // 10 ms of pairs
        const auto chunks = static_cast<size_t>(kSeconds * kRate) / kChunk;
        for (size_t i = 0; i < chunks; ++i) {
            const auto iq = source.take(kChunk);
            while (td_ring_capacity(f.ring.get()) - td_ring_available(f.ring.get()) < iq.size()) {
                std::this_thread::sleep_for(1ms);
            }
            f.write(iq);
        }
        while (td_ring_available(f.ring.get()) >= DSPWorker::kMinBlock) {
            std::this_thread::sleep_for(1ms);
        }
    }

    std::vector<float> pull(size_t frames) {
        std::vector<float> out(frames);
        EXPECT_TRUE(device->pull(out.data(), frames));
        return out;
    }

    NullAudioBackend* device = nullptr;
    std::unique_ptr<AudioOutput> output;
};

TEST_F(BroadcastThroughWorker, ToneRdsAndPilotReachTheirConsumers) {
    WorkerFixture f;
    sig::WfmProgram program;
    program.left = sig::tone(1000.0, 0.5);
    program.right = sig::tone(1000.0, 0.5);
    program.rds = true;
    program.station.ps = "NORDWELL";
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::wfm, 180'000.0, kOffset, 0.7f, -150.0f));
    f.worker->measurePilot(true);
    EXPECT_FALSE(f.worker->pilotResult());
    f.worker->start(output.get());
    const uint64_t run = f.worker->generation();
    play(f, program);
    f.worker->stop();
    EXPECT_NE(f.worker->generation(), run);

    const size_t produced = output->buffered();
    EXPECT_NEAR(static_cast<double>(produced), kSeconds * 48'000.0, 2'000.0);
    // Past the filters' settling, while the output still holds more than half its target.
    const auto played = pull(24'000);
    const std::vector<float> steady(played.begin() + 9'600, played.end());
    EXPECT_GT(toneShare(steady, 1000.0), 0.9);
    float peak = 0.0f;
    for (float x : steady) {
        peak = std::max(peak, std::abs(x));
    }
    EXPECT_GT(peak, 0.05f);

    const RDSInfo info = f.worker->rds().current();
    EXPECT_EQ(info.stationName, QStringLiteral("NORDWELL"));
    const auto pilot = f.worker->pilotResult();
    ASSERT_TRUE(pilot);
    EXPECT_NEAR(pilot->ppm, kPpm, 0.5);

    const auto frames = f.takeFrames();
    EXPECT_FALSE(frames.empty());
    for (const auto& frame : frames) {
        EXPECT_EQ(frame.generation, run);
    }
    // The first frame comes before the fresh demodulator has measured anything.
    EXPECT_NEAR(frames.back().channelPower, -6.0f, 3.0f);  // the carrier at amplitude 0.5

    // A new configuration starts RDS afresh at once; the pilot meter survives it.
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::wfm, 180'000.0, kOffset, 0.7f, -150.0f));
    EXPECT_FALSE(f.worker->rds().current().stationName);
    EXPECT_TRUE(f.worker->pilotResult());
    f.worker->measurePilot(false);
    EXPECT_FALSE(f.worker->pilotResult());
}

TEST_F(BroadcastThroughWorker, ClipsHoldTheAudioBeforeTheSoundSettings) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WorkerFixture f;
    // A 150 Hz programme under the voice low cut (300 Hz) and full bass cut: the speaker gets
    // little of it, the clip all of it.
    sig::WfmProgram program;
    program.left = sig::tone(150.0, 0.8);
    program.right = sig::tone(150.0, 0.8);
    program.stereo = false;
    AudioSettings sound;
    sound.lowCut = AudioSettings::LowCut::voice;
    sound.bass = -12.0f;
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::wfm, 180'000.0, kOffset, 0.7f, -150.0f));
    f.worker->setAudio(sound);

    std::vector<FinishedClip> clips;
    AudioRecorder::Environment env;
    env.folder = folder.path();
    f.worker->startAudioRecording(
        AudioRecorder::Mode::continuous, QStringLiteral("low tone"),
        [&clips](const FinishedClip& clip) { clips.push_back(clip); }, {}, env);
    EXPECT_TRUE(f.worker->isAudioRecording());
    f.worker->start(output.get());
    play(f, program);
    f.worker->stop();
    f.worker->stopAudioRecording();
    EXPECT_FALSE(f.worker->isAudioRecording());

    ASSERT_EQ(clips.size(), 1u);
    EXPECT_NEAR(clips[0].duration, kSeconds, 0.05);
    EXPECT_TRUE(QFile::exists(folder.filePath(clips[0].fileName)));
    // Past the filters' settling (the low cut's own step response is loud), clip and speaker
    // compared over the same stretch of the programme.
    const auto wav = wavcheck::read(folder.filePath(clips[0].fileName));
    ASSERT_TRUE(wav);
    ASSERT_GE(wav->samples.size(), 24'000u);
    const auto played = pull(24'000);
    float clipPeak = 0.0f, playedPeak = 0.0f;
    for (size_t i = 9'600; i < played.size(); ++i) {
        clipPeak = std::max(clipPeak, std::abs(wav->samples[i] / 32767.0f));
        playedPeak = std::max(playedPeak, std::abs(played[i]));
    }
    const auto dB = [](float x) { return 20.0f * std::log10(std::max(x, 1e-7f)); };
    EXPECT_GT(dB(clipPeak), -12.0f);
    EXPECT_GT(dB(clipPeak) - dB(playedPeak), 12.0f);
    f.worker->stopAudioRecording();  // nothing running: nothing happens
    EXPECT_EQ(clips.size(), 1u);
}

TEST(DSPWorker, VolumeActsAtOnceOnTheCurrentDemodulator) {
    WorkerFixture f;
    auto backend = std::make_unique<NullAudioBackend>();
    NullAudioBackend* device = backend.get();
    AudioOutput output(100, std::move(backend));
    ASSERT_TRUE(output.start());
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::wfm, 180'000.0, kOffset, 0.7f, -150.0f));

    const sig::Clock clock{kRate};
    sig::FmSource fm(clock, kOffset, 0.5, sig::tone(1000.0), 50'000.0);
    auto now = DSPWorker::Clock::time_point{} + 1h;
    // 100 ms of signal through the worker into the output.
    const auto produce = [&] {
        for (int i = 0; i < 10; ++i) {
            f.write(fm.take(24'000));
            f.worker->pump(now += 10ms, &output);
        }
    };
    // 100 ms played by the device; the output keeps about its target (100 ms) buffered.
    const auto loudest = [&] {
        std::vector<float> out(4'800);
        EXPECT_TRUE(device->pull(out.data(), out.size()));
        float peak = 0.0f;
        for (float x : out) {
            peak = std::max(peak, std::abs(x));
        }
        return peak;
    };
    produce();
    produce();
    EXPECT_GT(loudest(), 0.1f);
    f.worker->setVolume(0.0f);
    produce();
    EXPECT_GT(loudest(), 0.1f);  // made before the change
    produce();
    EXPECT_LT(loudest(), 1e-6f);
}

TEST(DSPWorker, BandRecordingWritesEveryPairOnce) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    WorkerFixture f;
    EXPECT_FALSE(f.worker->stopBandRecording());

    BandRecorder::Environment env;
    env.folder = folder.path();
    ASSERT_TRUE(f.worker->startBandRecording(QStringLiteral("band"), kRate, 98e6, {}, env));
    EXPECT_TRUE(f.worker->isBandRecording());
    f.write(std::vector<float>(100'001, 0.25f));
    auto now = DSPWorker::Clock::time_point{} + 1h;
    while (f.worker->pump(now += 50ms) > 0) {
    }
    const auto clip = f.worker->stopBandRecording();
    ASSERT_TRUE(clip);
    EXPECT_FALSE(f.worker->isBandRecording());
    EXPECT_DOUBLE_EQ(clip->duration, 50'000.0 / kRate);
    EXPECT_EQ(QFile(folder.filePath(clip->fileName)).size(), 50'000 * 4);
    EXPECT_FALSE(f.worker->stopBandRecording());

    // A folder that cannot hold files: refused, nothing installed.
    BandRecorder::Environment bad;
    bad.folder = folder.filePath(clip->fileName) + QStringLiteral("/inside-a-file");
    EXPECT_FALSE(f.worker->startBandRecording(QStringLiteral("band"), kRate, 98e6, {}, bad));
    EXPECT_FALSE(f.worker->isBandRecording());
}

TEST(DSPWorker, ThreadLifecycle) {
    WorkerFixture f;
    f.worker->stop();  // never started: returns at once
    EXPECT_FALSE(f.worker->isRunning());
    EXPECT_EQ(f.worker->generation(), 0u);

    const long before = countThreads("DSP");
    f.worker->start(nullptr);
    f.worker->start(nullptr);
    EXPECT_TRUE(f.worker->isRunning());
    // The thread names itself as its first act; give it a moment to get there.
    for (int i = 0; i < 500 && countThreads("DSP") == before; ++i) {
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_EQ(countThreads("DSP"), before + 1);
    EXPECT_EQ(f.worker->generation(), 1u);
    // pump() leaves the ring to the running thread.
    f.write(std::vector<float>(8'192, 0.0f));
    EXPECT_EQ(f.worker->pump(DSPWorker::Clock::now()), 0u);
    f.worker->stop();
    EXPECT_FALSE(f.worker->isRunning());
    EXPECT_EQ(countThreads("DSP"), before);
    EXPECT_EQ(f.worker->generation(), 2u);
}

// Runs started and stopped in quick succession while the ring is fed and the main thread
// changes settings: every frame belongs to the run that made it, none arrives after stop()
// returns, and stop() leaves the ring to its owner (so it can be reset).
TEST(DSPWorker, RestartsKeepFramesWithTheirRun) {
    WorkerFixture f(1u << 18);
    ASSERT_TRUE(f.worker->configure(kRate, DemodMode::wfm, 180'000.0, kOffset, 0.7f, -150.0f));
    const sig::Clock clock{kRate};
    sig::FmSource fm(clock, kOffset, 0.5, sig::tone(1000.0), 50'000.0);
    const auto chunk = fm.take(16'384);

    std::atomic<bool> inside{false};
    std::atomic<int> lateCalls{0};
    std::atomic<bool> stopped{false};
    f.worker->setOnFrame([&](const DSPWorker::Frame& frame) {
        inside = true;
        if (stopped) {
            ++lateCalls;
        }
        std::lock_guard guard(f.mutex);
        f.frames.push_back(frame);
        inside = false;
    });

    uint64_t previous = f.worker->generation();
    for (int round = 0; round < 25; ++round) {
        SCOPED_TRACE(round);
        stopped = false;
        f.worker->start(nullptr);
        const uint64_t run = f.worker->generation();
        EXPECT_GT(run, previous);
        previous = run;
        for (int i = 0; i < 4; ++i) {
            td_ring_write(f.ring.get(), chunk.data(), chunk.size());
            f.worker->setOffset(kOffset + i);
            f.worker->setVolume(0.5f);
            f.worker->setAveraging(0.3f);
            f.worker->measurePilot(i % 2 == 0);
            (void)f.worker->pilotResult();
            std::this_thread::sleep_for(1ms);
        }
        f.worker->stop();
        stopped = true;
        EXPECT_FALSE(inside);
        EXPECT_NE(f.worker->generation(), run);
        td_ring_reset(f.ring.get());
        for (const auto& frame : f.takeFrames()) {
            EXPECT_EQ(frame.generation, run);
        }
    }
    EXPECT_EQ(lateCalls, 0);
}

}  // namespace

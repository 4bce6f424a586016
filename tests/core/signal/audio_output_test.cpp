// SPDX-License-Identifier: MIT
#include "core/signal/audio_output.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/platform/null_audio_backend.h"

namespace {

// An output on the null backend; the test plays the audio thread through pull().
struct Fixture {
    explicit Fixture(int targetMs = 100, QString failure = {}) {
        auto backend = std::make_unique<NullAudioBackend>(std::move(failure));
        device = backend.get();
        output = std::make_unique<AudioOutput>(targetMs, std::move(backend));
    }

    std::vector<float> pull(size_t frames) {
        std::vector<float> out(frames, -7.0f);
        EXPECT_TRUE(device->pull(out.data(), frames));
        return out;
    }

    // Pushes 0, 1, 2, ... so the samples played tell which ring positions were taken.
    void pushRamp(size_t n) {
        std::vector<float> ramp(n);
        std::iota(ramp.begin(), ramp.end(), static_cast<float>(m_next));
        m_next += n;
        output->push(ramp);
    }

    NullAudioBackend* device = nullptr;
    std::unique_ptr<AudioOutput> output;
    size_t m_next = 0;
};

TEST(AudioOutput, TargetHasAFloorOfTwentyMilliseconds) {
    EXPECT_EQ(Fixture(5).output->target(), 960);
    EXPECT_EQ(Fixture(20).output->target(), 960);
    EXPECT_EQ(Fixture(100).output->target(), 4800);
    EXPECT_EQ(Fixture(300).output->target(), 14400);
}

TEST(AudioOutput, StartFailureIsReportedAndLeavesItStopped) {
    Fixture f(100, QStringLiteral("No audio output device is available."));
    QString error;
    EXPECT_FALSE(f.output->start(&error));
    EXPECT_EQ(error, QStringLiteral("No audio output device is available."));
    EXPECT_FALSE(f.output->isRunning());
    f.output->stop();  // nothing to stop
}

TEST(AudioOutput, StartStopLifecycle) {
    Fixture f;
    f.output->stop();  // before start: nothing
    f.pushRamp(500);
    ASSERT_TRUE(f.output->start());
    EXPECT_EQ(f.output->buffered(), 0u) << "start empties the ring";
    EXPECT_TRUE(f.output->start()) << "already running";
    EXPECT_EQ(f.device->starts(), 1);
    EXPECT_EQ(f.device->sampleRate(), 48000);
    f.output->stop();
    f.output->stop();
    EXPECT_FALSE(f.output->isRunning());
    EXPECT_FALSE(f.device->isRunning());
}

TEST(AudioOutput, SilenceWhenNothingWasPushed) {
    Fixture f;
    ASSERT_TRUE(f.output->start());
    for (float x : f.pull(512)) {
        ASSERT_EQ(x, 0.0f);
    }
}

TEST(AudioOutput, UnderrunFadesFromTheLastSample) {
    Fixture f;
    ASSERT_TRUE(f.output->start());
    f.pushRamp(100);  // 0 .. 99
    const auto out = f.pull(512);
    for (size_t i = 0; i < 100; ++i) {
        ASSERT_EQ(out[i], static_cast<float>(i));
    }
    float expected = 99.0f;
    for (size_t i = 100; i < 512; ++i) {
        expected *= 0.99f;
        ASSERT_EQ(out[i], expected) << i;
    }
    // The fade carries on through the next dry callback.
    const auto next = f.pull(4);
    EXPECT_EQ(next[0], expected * 0.99f);
    EXPECT_EQ(f.output->underruns(), 2u);
}

// Samples taken from the ring by one callback of `frames`, with `fill` waiting and a 100 ms
// target (trim above 9,600, stretch below 2,400).
TEST(AudioOutput, TrimAndStretchPerSlice) {
    struct Row {
        const char* name;
        size_t fill;
        size_t frames;
        size_t taken;
    };
    const Row rows[] = {
        {"trim_one_slice",      20000, 64,  65 },
        {"trim_every_slice",    20000, 512, 520},
        {"trim_partial_slice",  20000, 100, 102},
        {"stretch_one_slice",   1000,  64,  63 },
        {"stretch_every_slice", 1000,  512, 504},
        {"in_band_untouched",   5000,  512, 512},
        {"single_frame_high",   20000, 1,   1  },
        {"single_frame_low",    1000,  1,   1  },
        {"at_twice_target",     9600,  64,  64 },
        {"at_half_target",      2400,  64,  64 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        ASSERT_TRUE(f.output->start());
        f.pushRamp(row.fill);
        const auto out = f.pull(row.frames);
        EXPECT_EQ(row.fill - f.output->buffered(), row.taken);
        EXPECT_EQ(f.output->underruns(), 0u);
        if (row.taken < row.frames && row.frames >= 2) {
            // A stretched slice repeats its first sample.
            EXPECT_EQ(out[0], out[1]);
            EXPECT_EQ(out[0], 0.0f);
        }
    }
}

TEST(AudioOutput, TrimsDownToTwiceTheTarget) {
    Fixture f;
    ASSERT_TRUE(f.output->start());
    f.pushRamp(20000);
    int callbacks = 0;
    while (f.output->buffered() > 9600) {
        f.pull(64);
        ++callbacks;
        ASSERT_LT(callbacks, 1000);
    }
    // 65 per callback while above 9,600.
    EXPECT_EQ(callbacks, (20000 - 9600 + 64) / 65);
    const uint64_t settled = f.output->buffered();
    f.pull(64);
    EXPECT_EQ(f.output->buffered(), settled - 64);
}

TEST(AudioOutput, OverflowIsDroppedAndCounted) {
    Fixture f;
    ASSERT_TRUE(f.output->start());
    std::vector<float> big(140000, 0.5f);
    f.output->push(big);
    EXPECT_EQ(f.output->buffered(), 131072u);
    EXPECT_EQ(f.output->dropped(), 140000u - 131072u);
}

// Producer and consumer clocks differ by ±1 %: after settling, the fill stays between the trim
// and stretch thresholds (plus one producer block and one callback of slack) and never runs dry.
TEST(AudioOutput, FollowsClockDriftWithoutUnderruns) {
    struct Row {
        const char* name;
        double producerRatio;
        size_t callbackFrames;
    };
    const Row rows[] = {
        {"producer_fast_10ms_callbacks",  1.01, 480},
        {"producer_slow_10ms_callbacks",  0.99, 480},
        {"producer_fast_20ms_callbacks",  1.01, 960},
        {"producer_slow_20ms_callbacks",  0.99, 960},
        {"producer_slow_small_callbacks", 0.99, 256},
    };
    constexpr size_t kProducerBlock = 1024;  // the DSP thread pushes blocks of about 21 ms
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Fixture f;
        ASSERT_TRUE(f.output->start());
        const int target = f.output->target();
        std::vector<float> block(kProducerBlock, 0.25f);
        std::vector<float> out(row.callbackFrames);
        // Simulated time in microseconds: the producer owes samples at its own rate, the
        // consumer asks for a callback whenever its period has passed.
        const double consumerPeriodUs = 1e6 * static_cast<double>(row.callbackFrames) / 48000.0;
        double producerOwed = static_cast<double>(target);  // start near the target
        double nextCallbackUs = 0.0;
        uint64_t lowest = UINT64_MAX;
        uint64_t highest = 0;
        uint64_t underrunsAtSettle = 0;
        constexpr int kSettleUs = 30'000'000;
        constexpr int kEndUs = 120'000'000;
        for (int us = 0; us < kEndUs; us += 250) {
            producerOwed += 48000.0 * row.producerRatio * 250e-6;
            while (producerOwed >= kProducerBlock) {
                f.output->push(block);
                producerOwed -= kProducerBlock;
            }
            if (us >= nextCallbackUs) {
                nextCallbackUs += consumerPeriodUs;
                if (us >= kSettleUs) {
                    lowest = std::min(lowest, f.output->buffered());
                    highest = std::max(highest, f.output->buffered());
                }
                ASSERT_TRUE(f.device->pull(out.data(), out.size()));
            }
            if (us == kSettleUs) {
                underrunsAtSettle = f.output->underruns();
            }
        }
        EXPECT_EQ(f.output->underruns(), underrunsAtSettle);
        EXPECT_EQ(f.output->underruns(), 0u);
        EXPECT_EQ(f.output->dropped(), 0u);
        EXPECT_GE(lowest, static_cast<uint64_t>(target / 2) - kProducerBlock - row.callbackFrames);
        EXPECT_LE(highest, static_cast<uint64_t>(2 * target) + kProducerBlock + row.callbackFrames);
    }
}

}  // namespace

namespace {

// The output stopping by itself (the sound server went away) is reported with the run it ended;
// restarting while the producer still pushes drops what gathered in the meantime, so the sound
// comes back live instead of seconds late.
TEST(AudioOutput, LossIsReportedAndARestartDropsWhatGatheredMeanwhile) {
    Fixture f;
    std::vector<std::pair<uint64_t, QString>> lost;
    f.output->setFailureHandler(
        [&](uint64_t run, const QString& message) { lost.emplace_back(run, message); });
    ASSERT_TRUE(f.output->start());
    const uint64_t run = f.output->run();
    ASSERT_TRUE(f.device->fail(QStringLiteral("The audio output stopped working.")));
    ASSERT_EQ(lost.size(), 1u);
    EXPECT_EQ(lost[0].first, run);
    EXPECT_EQ(lost[0].second, QStringLiteral("The audio output stopped working."));
    f.output->stop();

    f.pushRamp(48'000);  // a second of sound nobody heard
    ASSERT_TRUE(f.output->restart());
    EXPECT_GT(f.output->run(), run);
    const std::vector<float> first = f.pull(960);
    EXPECT_EQ(*std::max_element(first.begin(), first.end()), 0.0f);
    f.pushRamp(960);  // fresh sound: 48,000 onwards
    const std::vector<float> next = f.pull(960);
    EXPECT_EQ(*std::min_element(next.begin(), next.end()), 48'000.0f);
}

}  // namespace

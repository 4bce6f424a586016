// SPDX-License-Identifier: MIT
#include "core/signal/audio_processor.h"

#include <cmath>
#include <cstring>
#include <numbers>
#include <random>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/signal/audio_settings.h"

namespace {

// Checks how audio settings are stored as JSON and how a processor turns them into filters, a
// denoiser and a limiter. Settings enter through apply, and process then changes a block of
// samples in place, so the tests compare the block afterwards or look at the sections that were
// built. Filter and denoiser state carries over between calls, which is why level measurements use
// a new processor per case. The noise has a fixed seed, so a run can be repeated.
std::vector<float> noiseBlock(size_t n, unsigned seed, float scale = 0.5f) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(-scale, scale);
    std::vector<float> x(n);
    for (float& v : x) {
        v = u(rng);
    }
    return x;
}

TEST(AudioSettings, JsonRoundTripAndStrictDecoding) {
    for (const AudioSettings* preset :
         {&AudioSettings::flat, &AudioSettings::voice, &AudioSettings::music}) {
        const std::string text = encodeAudioSettings(*preset);
        // An empty result is unequal to any settings value, so a refused decode fails here as well
        // as a changed one.
        EXPECT_EQ(decodeAudioSettings(text), *preset) << text;
    }
    const auto j = nlohmann::json::parse(encodeAudioSettings(AudioSettings::voice));
    EXPECT_EQ(j.at("lowCut"), "voice");
    EXPECT_EQ(j.at("middle"), 3.0);
    EXPECT_EQ(j.size(), 5u);

    struct Row {
        const char* name;
        const char* text;
    };
    // The first four rows spoil one key and keep the others valid, so the refusal can only come
    // from that key. "Hum" differs from the accepted "hum" by its capital alone.
    const Row refused[] = {
        {"missing_noise_reduction", R"({"lowCut":"off","bass":0,"middle":0,"treble":0})"                      },
        {"unknown_low_cut",
         R"({"lowCut":"Hum","bass":0,"middle":0,"treble":0,"noiseReduction":0})"                              },
        {"number_as_text",
         R"({"lowCut":"off","bass":"3","middle":0,"treble":0,"noiseReduction":0})"                            },
        {"null_value",              R"({"lowCut":"off","bass":null,"middle":0,"treble":0,"noiseReduction":0})"},
        {"not_an_object",           "[1,2,3]"                                                                 },
        {"not_json",                "{lowCut"                                                                 },
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        EXPECT_FALSE(decodeAudioSettings(row.text));
    }
}

TEST(AudioSettings, FlatnessAndLowCuts) {
    EXPECT_TRUE(AudioSettings::flat.isFlat());
    EXPECT_FALSE(AudioSettings::music.isFlat());
    EXPECT_EQ(AudioSettings::hz(AudioSettings::LowCut::off), std::nullopt);
    EXPECT_EQ(AudioSettings::hz(AudioSettings::LowCut::hum), 120.0);
    EXPECT_EQ(AudioSettings::hz(AudioSettings::LowCut::voice), 300.0);
    EXPECT_EQ(AudioSettings::label(AudioSettings::LowCut::voice), QStringLiteral("Voice"));
}

TEST(AudioProcessor, FlatIsBitExactWithoutDenoiser) {
    AudioProcessor p;
    // Music goes first so that flat has to undo a chain that was already built, which a new
    // processor wouldn't show.
    p.apply(AudioSettings::music);
    p.apply(AudioSettings::flat);
    EXPECT_EQ(p.denoiser(), nullptr);
    auto block = noiseBlock(1024, 1, 4.0f);  // well past the limiter's knee
    const auto before = block;
    p.process(block);
    // Comparing bytes is stricter than comparing floats, where 0.0 equals -0.0.
    EXPECT_EQ(std::memcmp(block.data(), before.data(), block.size() * sizeof(float)), 0);
}

TEST(AudioProcessor, LimiterCurve) {
    struct Row {
        float in;
        float out;
    };
    // The expected values follow 0.8 + 0.2 * x / (1 + x) with x = (|in| - 0.8) / 0.2 and the sign
    // put back. For 0.9, x is 0.5 and the result 0.8667; for -2, x is 6 and the result -0.9714. Up
    // to 0.8 the input is unchanged.
    const Row rows[] = {
        {0.8f,   0.8f       },
        {0.5f,   0.5f       },
        {0.9f,   0.8666667f },
        {-2.0f,  -0.9714286f},
        {100.0f, 0.9996f    },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_NEAR(AudioProcessor::limit(row.in), row.out, 1e-4);
    }
}

TEST(AudioProcessor, LimiterOnlyWhileABandIsBoosted) {
    struct Row {
        const char* name;
        // The braces below fill low cut, bass, middle, treble and noise reduction in that order.
        AudioSettings settings;
        bool limited;
    };
    const Row rows[] = {
        {"middle_cut",   {AudioSettings::LowCut::off, 0.0f, -3.0f, 0.0f, 0.0f}, false},
        {"hum_only",     {AudioSettings::LowCut::hum, 0.0f, 0.0f, 0.0f, 0.0f},  false},
        {"treble_boost", {AudioSettings::LowCut::off, 0.0f, 0.0f, 0.5f, 0.0f},  true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AudioProcessor p;
        p.apply(row.settings);
        // A held value of 1.5: the filters pass DC of the tone controls almost unchanged.
        std::vector<float> block(4800, 1.5f);
        p.process(block);
        float peak = 0.0f;
        for (float x : block) {
            peak = std::max(peak, std::fabs(x));
        }
        // The limiter maps 1.5 to 0.8 + 0.2 * 3.5 / 4.5, about 0.956, so a peak above 1 shows it
        // didn't run. In the hum row the high-pass drains the held value, and the peak comes from
        // the first samples.
        if (row.limited) {
            EXPECT_LT(peak, 1.0f);
        } else {
            EXPECT_GT(peak, 1.0f);
        }
    }
}

TEST(AudioProcessor, HumOnlyRunsTheHighPass) {
    AudioProcessor p;
    p.apply({AudioSettings::LowCut::hum, 0.0f, 0.0f, 0.0f, 0.0f});
    ASSERT_TRUE(p.lowCut());
    EXPECT_TRUE(p.bass().isIdentity());
    EXPECT_TRUE(p.middle().isIdentity());
    EXPECT_TRUE(p.treble().isIdentity());
    EXPECT_EQ(p.denoiser(), nullptr);
    // A 50 Hz hum loses most of its level; 1 kHz passes.
    auto rms = [&](double hz) {
        AudioProcessor q;
        q.apply({AudioSettings::LowCut::hum, 0.0f, 0.0f, 0.0f, 0.0f});
        std::vector<float> x(48000);
        for (size_t i = 0; i < x.size(); ++i) {
            x[i] = static_cast<float>(std::sin(2.0 * std::numbers::pi * hz * i / 48000.0));
        }
        q.process(x);
        double sum = 0;
        // The first half second is left out so the filter's start-up doesn't count. The remaining
        // 24000 samples hold whole cycles, 25 at 50 Hz and 500 at 1 kHz.
        for (size_t i = 24000; i < x.size(); ++i) {
            sum += x[i] * x[i];
        }
        // The root of 2 turns a sine's RMS into its amplitude, so an unchanged tone reads 1.0 and
        // a reading of 0.2 is a loss of about 14 dB.
        return std::sqrt(sum / 24000.0) * std::sqrt(2.0);
    };
    EXPECT_LT(rms(50.0), 0.2);
    EXPECT_NEAR(rms(1000.0), 1.0, 0.01);
}

// A band whose setting stays the same keeps its coefficients and running state when another band
// changes, while the changed band starts again from zero.
TEST(AudioProcessor, RebuildsOnlyWhatChanged) {
    AudioProcessor p;
    const AudioSettings start{AudioSettings::LowCut::off, 3.0f, 0.0f, 2.0f, 0.0f};
    p.apply(start);
    auto block = noiseBlock(512, 3);
    p.process(block);
    const Biquad bassBefore = p.bass();
    // The noise must have left something in the bass section, or the check that it survives would
    // also pass for a rebuilt one.
    ASSERT_NE(bassBefore.z1, 0.0f);

    AudioSettings trebleUp = start;
    trebleUp.treble = 3.0f;
    p.apply(trebleUp);
    EXPECT_EQ(p.treble().z1, 0.0f);
    EXPECT_EQ(p.treble().z2, 0.0f);
    EXPECT_EQ(p.bass().z1, bassBefore.z1);
    EXPECT_EQ(p.bass().b0, bassBefore.b0);

    AudioSettings bassOff = trebleUp;
    bassOff.bass = 0.0f;
    p.apply(bassOff);
    EXPECT_TRUE(p.bass().isIdentity());
}

TEST(AudioProcessor, VoicePresetBuildsEverySectionAndDenoiser) {
    AudioProcessor p;
    p.apply(AudioSettings::voice);
    EXPECT_TRUE(p.lowCut());
    EXPECT_FALSE(p.bass().isIdentity());
    EXPECT_FALSE(p.middle().isIdentity());
    EXPECT_FALSE(p.treble().isIdentity());
    ASSERT_NE(p.denoiser(), nullptr);
    EXPECT_EQ(p.denoiser()->strength, 0.5f);
    EXPECT_EQ(p.settings, AudioSettings::voice);

    // Turning noise reduction off drops the denoiser; on again starts a fresh one.
    std::vector<float> block(2048, 0.1f);
    p.process(block);
    // Some frames must have been counted, or the zero expected at the end would prove nothing.
    EXPECT_GT(p.denoiser()->frames(), 0);
    AudioSettings off = AudioSettings::voice;
    off.noiseReduction = 0.0f;
    p.apply(off);
    EXPECT_EQ(p.denoiser(), nullptr);
    p.apply(AudioSettings::voice);
    ASSERT_NE(p.denoiser(), nullptr);
    EXPECT_EQ(p.denoiser()->frames(), 0);
}

TEST(AudioProcessor, NanSettingCountsAsChange) {
    AudioProcessor p;
    AudioSettings odd = AudioSettings::flat;
    odd.noiseReduction = std::nanf("");
    p.apply(odd);
    // NaN is not above 0: no denoiser, but the settings were taken.
    EXPECT_EQ(p.denoiser(), nullptr);
    // NaN is unequal to itself, so the stored field is tested with isnan and not by comparison.
    EXPECT_TRUE(std::isnan(p.settings.noiseReduction));
}

}  // namespace
// Stored values beyond what the sound panel offers are held to its ranges. A tone of 1e300 once
// decoded as an infinite float and turned every sample after the tone filters into NaN.
TEST(AudioSettings, DecodedValuesAreHeldToTheirRanges) {
    struct Row {
        const char* name;
        const char* text;
        AudioSettings decoded;
    };
    // Tones are held to -12 to 12 and noise reduction to 0 to 1, while values inside the range,
    // such as the bass of -4, come through unchanged. 1e300 is a valid double but beyond the
    // largest float, about 3.4e38.
    const Row rows[] = {
        {"huge_bass",
         R"({"lowCut":"off","bass":1e300,"middle":0,"treble":0,"noiseReduction":0})",   {AudioSettings::LowCut::off, 12.0f, 0.0f, 0.0f, 0.0f}  },
        {"every_key_beyond_range",
         R"({"lowCut":"hum","bass":0,"middle":-1e300,"treble":40,"noiseReduction":7})", {AudioSettings::LowCut::hum, 0.0f, -12.0f, 12.0f, 1.0f}},
        {"negative_noise_reduction",
         R"({"lowCut":"voice","bass":-4,"middle":3,"treble":1,"noiseReduction":-0.5})", {AudioSettings::LowCut::voice, -4.0f, 3.0f, 1.0f, 0.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<AudioSettings> decoded = decodeAudioSettings(row.text);
        // Out-of-range numbers are adjusted and not refused, unlike a wrong type or a missing key.
        ASSERT_TRUE(decoded);
        EXPECT_EQ(*decoded, row.decoded);

        AudioProcessor p;
        p.apply(*decoded);
        std::vector<float> block(4800);
        for (size_t i = 0; i < block.size(); ++i) {
            block[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
        }
        p.process(block);
        for (float x : block) {
            ASSERT_TRUE(std::isfinite(x));
        }
    }
}

// NaN becomes silence whatever its sign, and infinity becomes the value the curve approaches: 100
// already gives 0.9996.
TEST(AudioProcessor, LimiterNeverPassesNonNumbers) {
    EXPECT_EQ(AudioProcessor::limit(std::nanf("")), 0.0f);
    EXPECT_EQ(AudioProcessor::limit(-std::nanf("")), 0.0f);
    EXPECT_EQ(AudioProcessor::limit(HUGE_VALF), 1.0f);
    EXPECT_EQ(AudioProcessor::limit(-HUGE_VALF), -1.0f);

    // A boosted chain fed a NaN: the limiter is the last stage, so nothing non-finite comes out
    // even though the filters' state has turned NaN.
    AudioProcessor p;
    p.apply(AudioSettings::music);
    std::vector<float> block(480, 0.25f);
    block[100] = std::nanf("");
    p.process(block);
    for (float x : block) {
        ASSERT_TRUE(std::isfinite(x));
    }
}

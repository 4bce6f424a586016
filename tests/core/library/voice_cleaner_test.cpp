// SPDX-License-Identifier: MIT
#include "core/library/voice_cleaner.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "clip_test_files.h"
#include "core/library/clip_reader.h"
#include "core/signal/filter_design.h"
#include "core/signal/real_decimator.h"
#include "scoped_env.h"

namespace {

using namespace cliptest;

// Feeds synthetic tones, noise and silence through a voice clean-up and checks the length, level
// and frequency content of what comes back. Most clips are built at 48 kHz and reduced by 3, so
// input sample i lands near output sample i / 3, and the later checks count in those 16 kHz
// positions. Levels are judged by peak or RMS, single tones by correlating with a sinusoid. The
// last test instead goes through files: it reads a stereo WAV and writes a float one. The tests
// share no state and can run in any order.
float peakOf(const std::vector<float>& s, size_t from = 0, size_t to = SIZE_MAX) {
    float peak = 0.0f;
    // The end is cut to the signal's length, so the default reads to the last sample and a start
    // past the end gives 0. A check for a zero peak therefore needs the length asserted first.
    for (size_t i = from; i < std::min(to, s.size()); ++i) {
        peak = std::max(peak, std::fabs(s[i]));
    }
    return peak;
}

// Power of a sinusoid at `hz` in a 16 kHz signal (correlation over the middle part).
double powerAt(const std::vector<float>& s, double hz) {
    double re = 0;
    double im = 0;
    // The outer quarters are left out, so fades at the edges do not colour the result. 32,000
    // samples are measured from 8,000 up to 24,000.
    const size_t from = s.size() / 4;
    const size_t to = 3 * s.size() / 4;
    for (size_t i = from; i < to; ++i) {
        const double phase = 2.0 * std::numbers::pi * hz * static_cast<double>(i) / 16'000.0;
        re += s[i] * std::cos(phase);
        im += s[i] * std::sin(phase);
    }
    // Dividing by the squared sample count makes the result independent of length: a steady tone
    // of amplitude A gives about A² / 4, so 0.2 gives 0.01. Fewer than two samples leave nothing
    // to divide by.
    return (re * re + im * im) / static_cast<double>((to - from) * (to - from));
}

TEST(VoiceCleaner, OutputLengthIsTheDecimatedLength) {
    for (size_t n : {size_t{0}, size_t{2}, size_t{3}, size_t{6'146}, size_t{6'147}, size_t{6'149},
                     size_t{48'001}, size_t{100'000}}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(VoiceCleaner::clean(noise(n, 0.1)).size(), n / 3);
    }
    // The factor is the whole part of rate / 16,000, so the output rate is not always 16 kHz:
    // 44,100 gives 2.76, hence 2, and the result runs at 22,050 samples a second.
    EXPECT_EQ(VoiceCleaner::clean(noise(32'000, 0.1), 32'000.0).size(), 16'000u);
    EXPECT_EQ(VoiceCleaner::clean(noise(44'100, 0.1), 44'100.0).size(), 22'050u);  // factor 2
}

TEST(VoiceCleaner, ShortClipsComeBackOnlyDecimated) {
    const auto input = noise(6'146, 0.3);
    // 6,146 samples decimate to 2,048, one fewer than the 6,147 tried above. The comparison below
    // is exact, so these filter arguments must stay equal to the ones clean() uses, here and in
    // the hum test.
    RealDecimator decimator(FilterDesign::lowpass(127, 3'600.0, 48'000.0), 3);
    std::vector<float> expected;
    decimator.process(input, expected);
    EXPECT_EQ(VoiceCleaner::clean(input), expected);  // not high-passed, not normalised
}

TEST(VoiceCleaner, SilenceStaysSilent) {
    const auto out = VoiceCleaner::clean(std::vector<float>(48'000, 0.0f));
    ASSERT_EQ(out.size(), 16'000u);
    EXPECT_EQ(peakOf(out), 0.0f);
}

TEST(VoiceCleaner, PeakIsExactlyPointSeven) {
    for (double amplitude : {1e-4, 0.01, 0.3, 2.0}) {
        SCOPED_TRACE(amplitude);
        auto input = tone(48'000, 700.0, amplitude);
        // The hiss is a tenth of the tone, and the amplitudes span a factor of 20,000, from very
        // faint to beyond full scale. The same peak must come out each time.
        const auto hiss = noise(input.size(), amplitude / 10);
        for (size_t i = 0; i < input.size(); ++i) {
            input[i] += hiss[i];
        }
        EXPECT_EQ(peakOf(VoiceCleaner::clean(input)), 0.7f);
    }
}

TEST(VoiceCleaner, EdgesKeepTheWindowAndTheTailIsZero) {
    // n = 16,000 decimated samples: 61 frames end at 15,871; the last 128 samples follow no
    // whole frame.
    const auto out = VoiceCleaner::clean(tone(48'000, 700.0, 0.5));
    ASSERT_EQ(out.size(), 16'000u);
    EXPECT_EQ(out[0], 0.0f);
    EXPECT_LT(peakOf(out, 0, 30), 0.01f) << "the first 30 samples keep the window's attenuation";
    EXPECT_GT(peakOf(out, 256, 512), 0.5f);
    // The numbers fit frames of 512 samples starting every 256: the last begins at 60 * 256 =
    // 15,360 and ends before 15,872. The open end of this range covers the 128 samples left over.
    EXPECT_EQ(peakOf(out, 15'872), 0.0f);
    EXPECT_GT(peakOf(out, 15'700, 15'872), 0.1f);
}

TEST(VoiceCleaner, HumIsRemovedAndVoiceKept) {
    // Words (1 kHz bursts) over 60 Hz hum twice as strong: the hum ends far below the words.
    auto input = tone(96'000, 60.0, 0.4);
    const auto voice = tone(input.size(), 1'000.0, 0.2);
    for (size_t i = 0; i < input.size(); ++i) {
        // Blocks of 6,000 samples last 125 ms and the odd ones carry the voice, so the clip opens
        // with hum alone. Over the measured half the voice is present half the time: (0.2 / 2)² /
        // 0.4² puts the input ratio near 1/16.
        if ((i / 6'000) % 2 == 1) {
            input[i] += voice[i];
        }
    }
    auto decimatedPower = [&](double hz) {
        RealDecimator decimator(FilterDesign::lowpass(127, 3'600.0, 48'000.0), 3);
        std::vector<float> y;
        decimator.process(input, y);
        return powerAt(y, hz);
    };
    const auto out = VoiceCleaner::clean(input);
    const double ratioIn = decimatedPower(1'000.0) / decimatedPower(60.0);
    // Comparing ratios cancels the gain that brings the output to its fixed peak. The input is
    // decimated by the same filter first, because powerAt() assumes 16 kHz and because the
    // filter's own effect must not count as hum removal.
    const double ratioOut = powerAt(out, 1'000.0) / powerAt(out, 60.0);
    EXPECT_GT(ratioOut, 100.0 * ratioIn) << ratioIn << " -> " << ratioOut;
}

TEST(VoiceCleaner, SteadyNoiseIsLowered) {
    // Speech-like bursts over steady hiss: the hiss between bursts drops relative to the bursts.
    std::vector<float> input = noise(96'000, 0.05, 11);
    const auto voice = tone(input.size(), 800.0, 0.4);
    for (size_t i = 0; i < input.size(); ++i) {
        if ((i / 12'000) % 2 == 1) {
            input[i] += voice[i];
        }
    }
    const auto out = VoiceCleaner::clean(input);
    auto rms = [&](const std::vector<float>& s, size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) {
            sum += double(s[i]) * s[i];
        }
        return std::sqrt(sum / double(to - from));
    };
    // At 16 kHz the bursts are samples 4,000..8,000, 12,000..16,000, ...
    const double before = rms(input, 0, 12'000) / rms(input, 12'000, 24'000);
    // Each range stays 500 samples inside its gap or burst, since filter delay and overlapping
    // frames smear the borders. Only the quotient is compared, as the clean-up also changes the
    // overall level.
    const double after = rms(out, 500, 3'500) / rms(out, 4'500, 7'500);
    EXPECT_LT(after, before / 2);
}

// Word-like bursts holding a 1 kHz tone and a second one as strong: what each clean-up leaves of
// the second relative to the first. clean() keeps the telephone band only; the recogniser's
// clean-up keeps all that its wideband model hears.
TEST(VoiceCleaner, TheRecognisersCleanUpKeepsTheBandAboveTheTelephoneBand) {
    struct Row {
        double hz;
        double cleanMaxDb;       // clean(): at most this, relative to 1 kHz
        double recognizerMinDb;  // cleanForRecognizer(): at least this
    };
    // 2,500 Hz lies inside the telephone band, so both clean-ups may keep it; the other two lie
    // above the 3,600 Hz cutoff. At -40 dB a tone has a ten-thousandth of the power, or a
    // hundredth of the amplitude.
    const Row rows[] = {
        {2'500.0, 1.0,   -1.0},
        {4'500.0, -40.0, -1.0},
        {6'000.0, -40.0, -1.0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.hz);
        std::vector<float> input(96'000, 0.0f);
        const auto low = tone(input.size(), 1'000.0, 0.2);
        const auto high = tone(input.size(), row.hz, 0.2);
        for (size_t i = 0; i < input.size(); ++i) {
            if ((i / 6'000) % 2 == 1) {
                input[i] = low[i] + high[i];
            }
        }
        auto db = [&](const std::vector<float>& out) {
            return 10.0 * std::log10(powerAt(out, row.hz) / powerAt(out, 1'000.0));
        };
        const auto telephone = VoiceCleaner::clean(input);
        auto wideband = VoiceCleaner::cleanForRecognizer(input);
        ASSERT_EQ(wideband.size(), VoiceCleaner::kLeadInSamples + telephone.size());
        // With the lead-in removed, both results line up and powerAt() measures the same stretch
        // of the clip in each.
        wideband.erase(wideband.begin(), wideband.begin() + VoiceCleaner::kLeadInSamples);
        EXPECT_LT(db(telephone), row.cleanMaxDb);
        EXPECT_GT(db(wideband), row.recognizerMinDb);
        EXPECT_LT(db(wideband), 1.0);
    }
}

// In front of the clip comes a second of its own background: as loud as the cleaned hiss between
// the words, far below the words; silence leads in with silence.
TEST(VoiceCleaner, TheRecognisersLeadInIsTheClipsOwnBackground) {
    std::vector<float> input = noise(96'000, 0.02, 5);
    const auto words = tone(input.size(), 1'000.0, 0.4);
    for (size_t i = 0; i < input.size(); ++i) {
        if ((i / 6'000) % 2 == 1) {
            input[i] += words[i];
        }
    }
    const auto out = VoiceCleaner::cleanForRecognizer(input);
    ASSERT_EQ(out.size(), VoiceCleaner::kLeadInSamples + 32'000);
    auto rms = [&](size_t from, size_t to) {
        double sum = 0;
        for (size_t i = from; i < to; ++i) {
            sum += double(out[i]) * out[i];
        }
        return std::sqrt(sum / double(to - from));
    };
    const size_t clip = VoiceCleaner::kLeadInSamples;
    // At 16 kHz the words are samples 2,000..4,000, 6,000..8,000, ... of the clip.
    const double lead = rms(0, clip);
    // The gap runs from 8,000 to 10,000 and the next word from 10,000 to 12,000; both ranges keep
    // 500 samples away from the borders.
    const double hiss = rms(clip + 8'500, clip + 9'500);
    const double voice = rms(clip + 10'500, clip + 11'500);
    EXPECT_GT(lead, hiss / 2);
    EXPECT_LT(lead, hiss * 2);
    EXPECT_LT(lead, voice / 10);

    const auto silent = VoiceCleaner::cleanForRecognizer(std::vector<float>(48'000, 0.0f));
    ASSERT_EQ(silent.size(), VoiceCleaner::kLeadInSamples + 16'000);
    EXPECT_EQ(peakOf(silent), 0.0f);
}

TEST(VoiceCleaner, RatesBelow16kHzGiveNothing) {
    EXPECT_TRUE(VoiceCleaner::clean(noise(8'000, 0.1), 8'000.0).empty());
    // NaN fails every ordered comparison, so a plain "rate < 16,000" check would not reject it.
    EXPECT_TRUE(VoiceCleaner::clean(noise(8'000, 0.1), std::nan("")).empty());
}

TEST(VoiceCleaner, ReadsTheFirstChannelAndWritesFloatWav) {
    testsupport::TempDir dir;
    const QString stereo = QString::fromStdString(dir.file("stereo.wav"));
    QByteArray data;
    for (int i = 0; i < 100; ++i) {
        // The left channel climbs to 9,900 while the right stays at -7,000. Averaging the two
        // would give 1,450 for the last frame, and counting samples in place of frames would give
        // a length of 200.
        put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(i * 100)));
        put16(data, static_cast<std::uint16_t>(static_cast<std::int16_t>(-7'000)));
    }
    writeFile(stereo, riff(chunk("fmt ", formatBody(1, 2, 48'000, 16)) + chunk("data", data)));
    const auto audio = VoiceCleaner::read(stereo);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->rate, 48'000.0);
    ASSERT_EQ(audio->samples.size(), 100u);
    EXPECT_EQ(audio->samples[99], 9'900.0f / 32768.0f);
    EXPECT_FALSE(VoiceCleaner::read(QString::fromStdString(dir.file("missing.wav"))));

    const QString written = QString::fromStdString(dir.file("out.wav"));
    // 0.7 has no exact 16-bit value, so the exact comparison after reading back holds only if the
    // samples are stored as floats.
    const std::vector<float> samples = {0.5f, -0.25f, 0.7f};
    ASSERT_TRUE(VoiceCleaner::write(samples, 16'000.0, written));
    auto reader = ClipReader::open(written);
    ASSERT_NE(reader, nullptr);
    EXPECT_EQ(reader->encoding(), ClipReader::Encoding::float32);
    EXPECT_EQ(reader->sampleRate(), 16'000.0);
    std::vector<float> back(3);
    ASSERT_EQ(reader->read(0, 3, back.data()), 3u);
    EXPECT_EQ(back, samples);
    QString error;
    EXPECT_FALSE(
        VoiceCleaner::write(samples, 16'000.0, QStringLiteral("/nonexistent/x.wav"), &error));
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace

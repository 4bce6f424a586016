// SPDX-License-Identifier: MIT
// The media decoder that plays the stations' recordings: sound of any rate and channel count
// comes out as mono at 48 kHz; what holds no sound is refused with FFmpeg's reason; a cancel ends
// decoding without calling it an error.
#include "core/library/media_decoder.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "clip_test_files.h"

using namespace cliptest;

namespace {

// Writes small WAV files into a temporary folder, opens them with MediaDecoder::open() and draws
// samples with next() until it returns false. That result alone does not tell the end of the file
// from a failure or a cancel, so the tests look at error() afterwards. next() appends to the
// vector it is given, so after the loop the vector holds the whole sound.
std::vector<float> decodeAll(MediaDecoder& decoder) {
    std::vector<float> out;
    while (decoder.next(out)) {
    }
    return out;
}

struct Row {
    const char* name;
    std::uint32_t rate;
    std::uint16_t channels;
    double seconds;
};
const Row kRows[] = {
    {"mono_16k_as_stations_record_calls", 16'000, 1, 0.5},
    {"mono_48k_passes_at_its_rate",       48'000, 1, 0.5},
    {"stereo_44k1_is_mixed_down",         44'100, 2, 0.3},
};

TEST(MediaDecoder, SoundOfAnyRateComesOutMonoAt48kHz) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        // Frames, not samples: 0.5 s at 16'000 gives 8'000 frames, whatever the channel count.
        const auto frames = static_cast<std::size_t>(row.rate * row.seconds);
        const std::vector<float> one = tone(frames, 440.0, 0.5, row.rate);
        std::vector<float> interleaved;
        for (float v : one) {
            // Repeats each sample once per channel, so left and right are the same and the mix
            // should have the level of a single channel.
            interleaved.insert(interleaved.end(), row.channels, v);
        }
        const QString path = dir.filePath(QString::fromLatin1(row.name) + QStringLiteral(".wav"));
        writeFile(path, riff(chunk("fmt ", formatBody(1, row.channels, row.rate, 16))
                             + chunk("data", pcm16Bytes(interleaved))));
        std::atomic<bool> cancel{false};
        QString error;
        auto decoder = MediaDecoder::open(path, cancel, &error);
        ASSERT_NE(decoder, nullptr) << error.toStdString();
        const std::vector<float> out = decodeAll(*decoder);
        EXPECT_TRUE(decoder->error().isEmpty()) << decoder->error().toStdString();
        // The length follows the output rate: 0.3 s gives about 14'400 samples. The margin of 64
        // leaves room for what resampling adds or drops at the ends.
        EXPECT_NEAR(static_cast<double>(out.size()), row.seconds * MediaDecoder::kSampleRate, 64.0);
        float peak = 0.0f;
        for (float v : out) {
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_GT(peak, 0.3f);
        // The tone has a peak of 0.5. Adding two equal channels without halving would give about
        // 1.0 and fail here, while the lower bound catches silence.
        EXPECT_LT(peak, 0.75f);
    }
}

TEST(MediaDecoder, WhatHoldsNoSoundIsRefusedWithAReason) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString junk = dir.filePath(QStringLiteral("junk.wav"));
    writeFile(junk, QByteArray("this is no sound at all, only words"));
    for (const QString& path : {junk, dir.filePath(QStringLiteral("missing.wav"))}) {
        SCOPED_TRACE(path.toStdString());
        std::atomic<bool> cancel{false};
        QString error;
        EXPECT_EQ(MediaDecoder::open(path, cancel, &error), nullptr);
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(MediaDecoder, ACancelEndsDecodingWithoutAnError) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("long.wav"));
    writeClip(path, tone(48'000 * 5, 440.0), 48'000);
    // Declared before the decoder and so destroyed after it; the decoder still responds to this
    // flag after open() has returned.
    std::atomic<bool> cancel{false};
    QString error;
    auto decoder = MediaDecoder::open(path, cancel, &error);
    ASSERT_NE(decoder, nullptr) << error.toStdString();
    std::vector<float> out;
    // One successful call first, so that the cancel meets a decoder that is already delivering
    // sound.
    ASSERT_TRUE(decoder->next(out));
    cancel = true;
    while (decoder->next(out)) {
    }
    // The full clip has 240'000 samples; fewer shows that the cancel, not the end of the file,
    // stopped the loop.
    EXPECT_LT(out.size(), std::size_t{48'000 * 5});
    EXPECT_TRUE(decoder->error().isEmpty()) << decoder->error().toStdString();
}

}  // namespace

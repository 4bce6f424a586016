// SPDX-License-Identifier: MIT
#include "core/library/wav_writer.h"

#include <cmath>
#include <limits>

#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/library/pcm16.h"
#include "scoped_env.h"
#include "wav_check.h"

namespace {

class WAVWriterTest : public ::testing::Test {
protected:
    QString path(const char* name = "clip.wav") const {
        return QString::fromStdString(m_dir.file(name));
    }
    testsupport::TempDir m_dir;
};

}  // namespace

TEST(Pcm16, ConvertsRoundsAndClamps) {
    const float inf = std::numeric_limits<float>::infinity();
    struct Row {
        float in;
        std::int16_t out;
    };
    const Row rows[] = {
        {1.0f,          32767 },
        {-1.0f,         -32767},
        {0.5f,          16384 }, // 16383.5: halves go away from zero
        {-0.5f,         -16384},
        {2.0f,          32767 },
        {-1.5f,         -32768},
        {0.0f,          0     },
        {1e-6f,         0     },
        {std::nanf(""), 0     },
        {inf,           0     },
        {-inf,          0     },
        {3e38f,         32767 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.in);
        EXPECT_EQ(toPcm16(row.in), row.out);
    }
}

TEST_F(WAVWriterTest, OneSecondHasConsistentSizes) {
    auto writer = WAVWriter::create(path(), 48'000);
    ASSERT_TRUE(writer);
    std::vector<float> block(4'800);
    for (size_t i = 0; i < block.size(); ++i) {
        block[i] = 0.5f * std::sin(0.05f * static_cast<float>(i));
    }
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(writer->write(block), block.size());
    }
    EXPECT_EQ(writer->write(nullptr, 0), 0u);
    EXPECT_EQ(writer->frames(), 48'000u);
    writer->close();
    writer->close();  // a second close changes nothing

    EXPECT_EQ(QFileInfo(path()).size(), 96'044);
    const auto wav = wavcheck::read(path());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->riffSize, 96'036u);
    EXPECT_EQ(wav->dataSize, 96'000u);
    EXPECT_EQ(wav->sampleRate, 48'000u);
    EXPECT_EQ(wav->channels, 1u);
    EXPECT_EQ(wav->bits, 16u);
    EXPECT_EQ(wav->samples[1], toPcm16(block[1]));
    wavcheck::expectSoxiAgrees(path(), 48'000);
}

TEST_F(WAVWriterTest, EmptyClipIsAValidFile) {
    WAVWriter::create(path(), 48'000)->close();
    EXPECT_EQ(QFileInfo(path()).size(), 44);
    ASSERT_TRUE(wavcheck::read(path()));
    wavcheck::expectSoxiAgrees(path(), 0);
}

TEST_F(WAVWriterTest, HeaderIsRightEvenWithoutClose) {
    {
        auto writer = WAVWriter::create(path(), 48'000);
        const std::vector<float> block(100, 0.25f);
        writer->write(block);
    }  // destroyed without close()
    const auto wav = wavcheck::read(path());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples.size(), 100u);
}

TEST_F(WAVWriterTest, StopsAtTheSizeLimit) {
    auto writer = WAVWriter::create(path(), 48'000, 1'000);
    const std::vector<float> block(600, -0.25f);
    EXPECT_EQ(writer->write(block), 600u);
    EXPECT_EQ(writer->write(block), 400u);  // only what fits
    EXPECT_EQ(writer->write(block), 0u);
    EXPECT_EQ(writer->framesLeft(), 0u);
    writer->close();
    const auto wav = wavcheck::read(path());
    ASSERT_TRUE(wav);
    EXPECT_EQ(wav->samples.size(), 1'000u);
    // The real limit keeps "frames * 2 + 36" below 2^32.
    EXPECT_LT(std::uint64_t{WAVWriter::kMaxFrames} * 2 + 36, std::uint64_t{1} << 32);
    EXPECT_GE(std::uint64_t{WAVWriter::kMaxFrames + 1} * 2 + 36, std::uint64_t{1} << 32);
}

TEST_F(WAVWriterTest, CannotCreateGivesNoWriter) {
    EXPECT_EQ(WAVWriter::create(QString::fromStdString(m_dir.file("missing/clip.wav")), 48'000),
              nullptr);
    EXPECT_EQ(WAVWriter::create(QString::fromStdString(m_dir.path()), 48'000), nullptr);
}

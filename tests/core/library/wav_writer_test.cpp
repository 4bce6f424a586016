// SPDX-License-Identifier: MIT
#include "core/library/wav_writer.h"

#include <cerrno>
#include <cmath>
#include <limits>

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/library/file_syncer.h"
#include "core/library/pcm16.h"
#include "file_size_limit.h"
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

// A clip cut off by a kill or a power cut reads correctly up to about a second before its end:
// while recording, the header never names samples that are not in the file, never lags more
// than a second (and the block under way) behind them, and its updates are flushed to the disk.
TEST_F(WAVWriterTest, HeaderKeepsUpWhileRecording) {
    FileSyncer::shared().drain();
    const std::uint64_t flushesBefore = FileSyncer::shared().flushes();
    auto writer = WAVWriter::create(path(), 48'000);
    ASSERT_TRUE(writer);
    const std::vector<float> block(4'096, 0.25f);  // blocks that do not divide a second
    for (int i = 1; i <= 40; ++i) {
        SCOPED_TRACE(i);
        writer->write(block);
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray header = file.read(44);
        ASSERT_EQ(header.size(), 44);
        const std::uint32_t told = wavcheck::le32(header.constData() + 40) / 2;
        const std::uint32_t inFile = static_cast<std::uint32_t>((file.size() - 44) / 2);
        EXPECT_EQ(inFile, 4'096u * i);
        EXPECT_EQ(wavcheck::le32(header.constData() + 4), told * 2 + 36);
        EXPECT_LE(told, inFile);
        EXPECT_LT(inFile - told, 48'000u + 4'096u);
    }
    FileSyncer::shared().drain();
    EXPECT_GT(FileSyncer::shared().flushes(), flushesBefore);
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

// A clip is created, never opened over something already there: a file (an earlier recording
// that took the name meanwhile) keeps its bytes, and a link is not written through.
TEST_F(WAVWriterTest, NeverOpensAnExistingName) {
    const QString taken = path("taken.wav");
    {
        QFile earlier(taken);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier recording");
    }
    EXPECT_EQ(WAVWriter::create(taken, 48'000), nullptr);
    QFile earlier(taken);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier recording"));

    const QString link = path("link.wav");
    ASSERT_TRUE(QFile::link(path("elsewhere.wav"), link));
    EXPECT_EQ(WAVWriter::create(link, 48'000), nullptr);
    EXPECT_FALSE(QFileInfo::exists(path("elsewhere.wav")));
}

// On a full disk the header counts only samples that reached the file, and the data never ends
// inside a sample.
TEST_F(WAVWriterTest, FailedWritesAreNotCounted) {
    struct Row {
        const char* name;
        rlim_t limit;  // largest file the process may write
        std::uint32_t frames;
    };
    const Row rows[] = {
        {"room_for_300_samples",      44 + 600, 300},
        {"room_ends_inside_a_sample", 44 + 601, 300},
        {"room_for_the_header_only",  44,       0  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString file = path(row.name);
        auto writer = WAVWriter::create(file, 48'000);
        ASSERT_TRUE(writer);
        std::vector<float> block(1'000, 0.25f);
        {
            testsupport::FileSizeLimit full(static_cast<rlim_t>(row.limit));
            ASSERT_TRUE(full.isActive());
            EXPECT_EQ(writer->write(block), block.size());  // taken, though not all written
            EXPECT_EQ(writer->write(block), block.size());
        }
        EXPECT_EQ(writer->frames(), row.frames);
        EXPECT_EQ(writer->error(), EFBIG);
        // Once there is room again, writing carries on right after the last whole sample.
        block.assign(10, -0.5f);
        writer->write(block);
        writer->close();
        const auto wav = wavcheck::read(file);
        ASSERT_TRUE(wav);
        ASSERT_EQ(wav->samples.size(), row.frames + 10u);
        EXPECT_EQ(wav->samples[row.frames], toPcm16(-0.5f));
        EXPECT_EQ(QFileInfo(file).size(), 44 + 2 * (row.frames + 10));
    }
}

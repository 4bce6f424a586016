// SPDX-License-Identifier: MIT
#include "core/library/band_recorder.h"

#include <cstring>
#include <vector>

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "file_size_limit.h"
#include "scoped_env.h"

namespace {

// Feeds interleaved I/Q floats to a band recorder and checks the 16-bit file, its name and the
// clip summary that come out. Each test creates a recorder through environment(), which supplies
// the temporary folder and a fixed clock, so file names and start times are known exactly. Writes
// come first, and finish() then yields the summary, whose file name leads back to the bytes on
// disk.
class BandRecorderTest : public ::testing::Test {
protected:
    BandRecorder::Environment environment() {
        return {QString::fromStdString(m_dir.path()), [this] { return m_start; }};
    }
    QString folder() const { return QString::fromStdString(m_dir.path()); }

    testsupport::TempDir m_dir;
    QDateTime m_start{QDate(2024, 5, 1), QTime(14, 3, 7), Qt::LocalTime};
};

}  // namespace

TEST_F(BandRecorderTest, OneSecondAtTheViewRate) {
    auto recorder =
        BandRecorder::create(QStringLiteral("FM band"), 2'400'000.0, 100e6, environment());
    ASSERT_TRUE(recorder);
    const std::vector<float> block(65'536, 0.125f);
    std::int64_t floats = 0;
    while (floats < 4'800'000) {
        // The type is spelled out because size() is unsigned and the remainder signed, so std::min
        // could not deduce one. The last block is cut to 15,872 floats.
        const std::size_t n = std::min<std::int64_t>(block.size(), 4'800'000 - floats);
        recorder->write(block.data(), n);
        floats += static_cast<std::int64_t>(n);
    }
    const FinishedClip clip = recorder->finish().value();
    EXPECT_EQ(clip.fileName, QStringLiteral("2024-05-01 14.03.07 FM band.sigmf-data"));
    EXPECT_EQ(clip.started, m_start);
    EXPECT_DOUBLE_EQ(clip.duration, 1.0);
    // 2,400,000 pairs of two 16-bit values, 4 bytes a pair.
    EXPECT_EQ(clip.bytes, 9'600'000);
    EXPECT_EQ(clip.peakDB, 0.0f);
    EXPECT_TRUE(
        QFileInfo::exists(folder() + QStringLiteral("/2024-05-01 14.03.07 FM band.sigmf-meta")));
}

TEST_F(BandRecorderTest, OddCountsNeverSplitAPair) {
    auto recorder = BandRecorder::create(QStringLiteral("x"), 1'000.0, 1e8, environment());
    ASSERT_TRUE(recorder);
    const float a[3] = {0.5f, -0.5f, 0.25f};   // I, Q, I
    const float b[3] = {-0.25f, 1.0f, -1.0f};  // Q, I, Q
    recorder->write(a, 3);
    EXPECT_EQ(recorder->pairs(), 1);
    recorder->write(b, 3);
    EXPECT_EQ(recorder->pairs(), 3);
    const FinishedClip clip = recorder->finish().value();
    const auto bytes = readWholeFile(folder() + QLatin1Char('/') + clip.fileName);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 12);
    std::int16_t s[6];
    std::memcpy(s, bytes->constData(), sizeof s);
    // Full scale is 32767 and halves round away from zero: 0.5 gives 16383.5, stored as 16384.
    const std::int16_t expected[6] = {16384, -16384, 8192, -8192, 32767, -32767};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(s[i], expected[i]) << i;
    }
    EXPECT_DOUBLE_EQ(clip.duration, 0.003);
}

TEST_F(BandRecorderTest, NamesAreSafeAndNeverReused) {
    auto first = BandRecorder::create(QStringLiteral("/etc/.x"), 2.4e6, 1e8, environment());
    auto second = BandRecorder::create(QStringLiteral("/etc/.x"), 2.4e6, 1e8, environment());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->fileName(), QStringLiteral("2024-05-01 14.03.07 _etc_.x.sigmf-data"));
    // Title and clock are the same, so the number goes in before the extension. Each slash has
    // become an underscore.
    EXPECT_EQ(second->fileName(), QStringLiteral("2024-05-01 14.03.07 _etc_.x (2).sigmf-data"));
    first->finish();
    second->finish();
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 4);  // two data files, two metadata
}

TEST_F(BandRecorderTest, UncreatableFileGivesNoRecorder) {
    BandRecorder::Environment env = environment();
    env.folder += QStringLiteral("/missing");
    EXPECT_EQ(BandRecorder::create(QStringLiteral("x"), 2.4e6, 1e8, env), nullptr);
}

// Only pairs that reached the file count towards the duration the library shows.
TEST_F(BandRecorderTest, PairsLostToAFullDiskAreNotCounted) {
    auto recorder = BandRecorder::create(QStringLiteral("x"), 1'000.0, 1e8, environment());
    ASSERT_TRUE(recorder);
    const std::vector<float> block(200, 0.5f);
    {
        // Room for 30 of the 100 pairs in the first block. The limit ends with this scope, before
        // finish() runs.
        testsupport::FileSizeLimit full(4 * 30);
        ASSERT_TRUE(full.isActive());
        recorder->write(block.data(), block.size());
        recorder->write(block.data(), block.size());
    }
    EXPECT_EQ(recorder->pairs(), 30);
    const FinishedClip clip = recorder->finish().value();
    EXPECT_EQ(clip.bytes, 4 * 30);
    EXPECT_DOUBLE_EQ(clip.duration, 0.03);
}

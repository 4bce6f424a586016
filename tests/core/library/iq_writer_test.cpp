// SPDX-License-Identifier: MIT
#include "core/library/iq_writer.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <vector>

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"
#include "core/common/store_problems.h"
#include "core/library/file_syncer.h"
#include "core/library/sigmf_writer.h"
#include "file_size_limit.h"
#include "scoped_env.h"

TEST(IQWriter, WritesPairsAndItsMetadata) {
    testsupport::TempDir dir;
    const QString data = QString::fromStdString(dir.file("band.sigmf-data"));
    const QDateTime started = QDateTime::fromMSecsSinceEpoch(1'714'572'187'123, Qt::UTC);
    auto writer = IQWriter::create(data, 2'400'000.0, 100'000'000.0, started);
    ASSERT_TRUE(writer);
    const float values[10] = {1.0f,          -1.0f, 0.5f,  2.0f,   -1.5f,
                              std::nanf(""), 0.0f,  0.25f, -0.25f, 1e-9f};
    writer->write(values, 10);
    writer->write(values, 0);
    writer->close();

    const std::optional<QByteArray> bytes = readWholeFile(data);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 20);  // five pairs, no header
    std::int16_t samples[10];
    std::memcpy(samples, bytes->constData(), sizeof samples);
    const std::int16_t expected[10] = {32767, -32767, 16384, 32767, -32768, 0, 0, 8192, -8192, 0};
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(samples[i], expected[i]) << i;
    }

    const auto meta = readWholeFile(QString::fromStdString(dir.file("band.sigmf-meta")));
    ASSERT_TRUE(meta);
    const auto json = json_coding::parse(*meta);
    ASSERT_TRUE(json);
    EXPECT_EQ((*json)["global"]["core:sample_rate"], 2'400'000);
    EXPECT_EQ((*json)["captures"][0]["core:frequency"], 100'000'000);
}

TEST(IQWriter, CannotCreateGivesNoWriter) {
    testsupport::TempDir dir;
    EXPECT_EQ(IQWriter::create(QString::fromStdString(dir.file("no/band.sigmf-data")), 2.4e6, 1e8),
              nullptr);
}

TEST(IQWriter, NeverOpensAnExistingName) {
    testsupport::TempDir dir;
    const QString data = QString::fromStdString(dir.file("band.sigmf-data"));
    ASSERT_TRUE(writeFileAtomically(data, "earlier recording"));
    EXPECT_EQ(IQWriter::create(data, 2.4e6, 1e8), nullptr);
    EXPECT_EQ(readWholeFile(data), QByteArray("earlier recording"));
}

// A full disk cuts a write short; what follows must start on a whole pair again, or I and Q
// would trade places for the rest of the recording.
TEST(IQWriter, ShortWritesKeepPairsAligned) {
    testsupport::TempDir dir;
    const QString data = QString::fromStdString(dir.file("band.sigmf-data"));
    auto writer = IQWriter::create(data, 2.4e6, 1e8);
    ASSERT_TRUE(writer);
    const std::vector<float> block(100, 0.5f);
    {
        testsupport::FileSizeLimit full(4 * 10 + 2);  // ten pairs and half of the eleventh
        ASSERT_TRUE(full.isActive());
        EXPECT_EQ(writer->write(block, block.size()), 20u);
        EXPECT_EQ(writer->write(block, block.size()), 0u);
    }
    EXPECT_EQ(writer->error(), EFBIG);  // the reason of the first write that fell short
    const float pair[2] = {0.25f, -0.25f};
    EXPECT_EQ(writer->write(pair, 2), 2u);
    writer->close();
    const std::optional<QByteArray> bytes = readWholeFile(data);
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), 4 * 11);
    std::int16_t last[2];
    std::memcpy(last, bytes->constData() + 40, sizeof last);
    EXPECT_EQ(last[0], 8192);
    EXPECT_EQ(last[1], -8192);
}

// Metadata that did not fit when the recording began is written when it ends, beside the samples,
// and nothing is said of it: it was never missing from a finished recording.
TEST(IQWriter, MetadataThatDidNotFitAtTheStartIsWrittenAtTheEnd) {
    testsupport::TempDir dir;
    const QString data = QString::fromStdString(dir.file("band.sigmf-data"));
    StoreProblems::shared().takePending();
    std::unique_ptr<IQWriter> writer;
    {
        testsupport::FileSizeLimit full(16);
        ASSERT_TRUE(full.isActive());
        writer = IQWriter::create(data, 2.4e6, 1e8);
    }
    ASSERT_TRUE(writer);
    EXPECT_FALSE(QFileInfo::exists(SigMF::metaPath(data)));
    const float pair[2] = {0.25f, -0.25f};
    writer->write(pair, 2);
    writer->close();
    EXPECT_TRUE(QFileInfo::exists(SigMF::metaPath(data)));
    EXPECT_TRUE(StoreProblems::shared().takePending().empty());
}

// A power cut loses at most about a second: a flush is asked for after every second of signal
// at the recording's rate, and on close.
TEST(IQWriter, FlushesEverySecondOfSignal) {
    testsupport::TempDir dir;
    auto writer =
        IQWriter::create(QString::fromStdString(dir.file("band.sigmf-data")), 1'000.0, 1e8);
    ASSERT_TRUE(writer);
    FileSyncer& syncer = FileSyncer::shared();
    const std::vector<float> block(2 * 100, 0.5f);  // 0.1 s
    syncer.drain();
    std::uint64_t before = syncer.flushes();
    for (int i = 0; i < 9; ++i) {
        writer->write(block, block.size());
    }
    syncer.drain();
    EXPECT_EQ(syncer.flushes(), before) << "less than a second written";
    writer->write(block, block.size());
    syncer.drain();
    EXPECT_EQ(syncer.flushes(), before + 1);
    before = syncer.flushes();
    writer->write(block, block.size());
    writer->close();
    syncer.drain();
    EXPECT_EQ(syncer.flushes(), before + 1);
}

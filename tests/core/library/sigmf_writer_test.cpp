// SPDX-License-Identifier: MIT
#include "core/library/sigmf_writer.h"

#include <clocale>
#include <string>

#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/library/iq_import.h"
#include "core/library/iq_writer.h"
#include "iq_test_files.h"

namespace {

using nlohmann::json;

// The 125 ms are deliberate: unlike the library's JSON, the SigMF date keeps milliseconds.
const QDateTime kStarted(QDate(2026, 3, 14), QTime(8, 26, 53, 125), Qt::UTC);

// Checks the parsed values first and the raw text after that. Both are needed, because json keeps
// object members sorted once parsed and would hide the order in which they were written.
TEST(SigMFWriter, DocumentHoldsTheKeysInSortedOrder) {
    const QByteArray text = SigMF::metaDocument(2'400'000, 100'000'000, kStarted);
    const json meta = json::parse(text.toStdString());
    ASSERT_TRUE(meta.is_object());
    // The size checks here and below make an unexpected extra key fail, which looking up the known
    // ones would not.
    EXPECT_EQ(meta.size(), 3u);

    const json& global = meta.at("global");
    EXPECT_EQ(global.size(), 6u);
    EXPECT_EQ(global.at("core:datatype"), "ci16_le");
    EXPECT_EQ(global.at("core:sample_rate"), 2'400'000);
    EXPECT_EQ(global.at("core:version"), "1.0.0");
    EXPECT_EQ(global.at("core:hw"), "Mirics MSi2500 + MSi001");
    EXPECT_EQ(global.at("core:recorder"), "Sondrelix dev");  // no application version set
    EXPECT_EQ(global.at("core:description"), "Sondrelix band recording");

    ASSERT_EQ(meta.at("captures").size(), 1u);
    const json& capture = meta.at("captures").at(0);
    EXPECT_EQ(capture.size(), 3u);
    EXPECT_EQ(capture.at("core:frequency"), 100'000'000);
    // Json numbers compare by value, so 0.0 would equal 0. The type is checked separately to make
    // sure the sample index is written as an integer.
    EXPECT_TRUE(capture.at("core:sample_start").is_number_integer());
    EXPECT_EQ(capture.at("core:sample_start"), 0);
    EXPECT_EQ(capture.at("core:datetime"), "2026-03-14T08:26:53.125Z");
    EXPECT_EQ(meta.at("annotations"), json::array());

    // Sorted at every level, pretty-printed one member per line, integral numbers without ".0".
    const std::string s = text.toStdString();
    // The order of a full walk through the text: the three top-level names sorted among
    // themselves, each followed by its own sorted members. The quotes keep a name from matching
    // inside a longer one.
    const char* order[] = {"\"annotations\"",    "\"captures\"",          "\"core:datetime\"",
                           "\"core:frequency\"", "\"core:sample_start\"", "\"global\"",
                           "\"core:datatype\"",  "\"core:description\"",  "\"core:hw\"",
                           "\"core:recorder\"",  "\"core:sample_rate\"",  "\"core:version\""};
    // Zero works as the start because the opening brace comes before the first key, so every key
    // is found at position 1 or later.
    std::size_t last = 0;
    for (const char* key : order) {
        const std::size_t at = s.find(key);
        ASSERT_NE(at, std::string::npos) << key;
        EXPECT_GT(at, last) << key << " out of order";
        last = at;
    }
    EXPECT_NE(s.find("\n"), std::string::npos);
    EXPECT_NE(s.find("2400000"), std::string::npos);
    EXPECT_EQ(s.find("2400000.0"), std::string::npos);
}

TEST(SigMFWriter, DateIsUtcWhateverTheZoneOfTheDate) {
    // 5 * 3600 + 1800 = 19800 s, an offset of +05:30. The same moment then reads 13:56:53.125
    // locally, and that hour must not appear in the document.
    const QDateTime local = kStarted.toOffsetFromUtc(5 * 3600 + 1800);
    const json meta = json::parse(SigMF::metaDocument(1, 2, local).toStdString());
    EXPECT_EQ(meta.at("captures").at(0).at("core:datetime"), "2026-03-14T08:26:53.125Z");
}

TEST(SigMFWriter, NumbersUseAPointUnderAGermanLocale) {
    // Called with null, setlocale only reports the current name. The text it points to may be
    // overwritten by the next call, so it is copied into a string.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // A failed call leaves the locale as it was, so the test can skip here with nothing to
    // restore.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        GTEST_SKIP() << "de_DE.UTF-8 locale not installed";
    }
    // Qt's default locale is separate from the C library's. Both are set to German, so a decimal
    // comma from either kind of formatting would show up.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Both numbers have a fraction, since whole ones would be written without a separator and
    // prove nothing.
    const QByteArray text = SigMF::metaDocument(2'048'000.5, 145'500'000.25, kStarted);
    QLocale::setDefault(QLocale::c());
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_TRUE(text.contains("2048000.5")) << text.toStdString();
    EXPECT_TRUE(text.contains("145500000.25")) << text.toStdString();
    // A comma directly between two digits would be a decimal or grouping comma. The commas between
    // JSON members don't match, as a line break follows them.
    EXPECT_FALSE(QString::fromUtf8(text).contains(QRegularExpression(QStringLiteral("\\d,\\d"))));
}

TEST(SigMFWriter, FailuresAreSilentAndLeaveNoFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder "gone" is never created, and writeMeta is expected neither to create it nor to
    // report the failure.
    const QString missingFolder = dir.filePath(QStringLiteral("gone/rec.sigmf-data"));
    SigMF::writeMeta(missingFolder, 2'400'000, 100'000'000, kStarted);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("gone/rec.sigmf-meta"))));

    const QString data = dir.filePath(QStringLiteral("nan.sigmf-data"));
    // The folder exists this time, so the NaN rate is the only obstacle. JSON can't express it,
    // and not even an empty or partial file may remain.
    SigMF::writeMeta(data, std::nan(""), 100'000'000, kStarted);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("nan.sigmf-meta"))));
}

// A band recording as the engine writes it: 16-bit little-endian pairs in the data file and the
// metadata beside it. Read back through the importer it gives what was written.
TEST(SigMFWriter, BandRecordingReadsBackThroughTheImporter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data =
        dir.filePath(QStringLiteral("2026-03-14 08.26.53 Band around 98.3 MHz.sigmf-data"));
    const std::vector<float> written = iqtest::referenceSignal(300);
    iqtest::writeFile(data, iqtest::encode(IQFormat::ci16, written));
    iqtest::writeFile(SigMF::metaPath(data), "stale");  // replaced, not appended to
    SigMF::writeMeta(data, 2'400'000, 98'300'000, kStarted);
    EXPECT_EQ(SigMF::metaPath(data),
              dir.filePath(QStringLiteral("2026-03-14 08.26.53 Band around 98.3 MHz.sigmf-meta")));

    // Either file of the pair may be picked. Both must lead to the same source, whose url is the
    // data file.
    for (const QString& chosen : {data, SigMF::metaPath(data)}) {
        const IQSource source = IQImport::open(chosen);
        EXPECT_EQ(source.url, data);
        EXPECT_EQ(source.format, IQFormat::ci16);
        EXPECT_EQ(source.dataOffset, 0u);
        EXPECT_EQ(source.sampleRate, 2'400'000);
        EXPECT_EQ(source.center, 98'300'000);
        EXPECT_TRUE(source.frequencyKnown);
        const std::vector<float> read = iqtest::readSamples(source);
        // Stops the test on a length mismatch, which keeps the index below within both vectors.
        ASSERT_EQ(read.size(), written.size());
        for (std::size_t k = 0; k < read.size(); ++k) {
            ASSERT_NEAR(read[k], written[k], iqtest::quantum(IQFormat::ci16)) << k;
        }
    }
}

// The same through the engine's own band writer, which scales by 32767 on the way out.
TEST(SigMFWriter, EngineBandWriterReadsBackThroughTheImporter) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString data = dir.filePath(QStringLiteral("band.sigmf-data"));
    const std::vector<float> written = iqtest::referenceSignal(1000);
    {
        // The writer lives in its own block, so it is closed and destroyed before the importer
        // opens the files. Nothing here calls writeMeta: the metadata read back comes from the
        // writer itself.
        const auto writer = IQWriter::create(data, 5'760'000, 433'920'000, kStarted);
        ASSERT_NE(writer, nullptr);
        // The counts are in floats, not pairs. 600 is even, so the split falls between two I/Q
        // pairs, and the second block must continue where the first ended.
        writer->write(written.data(), 600);  // two blocks
        writer->write(written.data() + 600, written.size() - 600);
        writer->close();
    }
    const IQSource source = IQImport::open(SigMF::metaPath(data));
    EXPECT_EQ(source.format, IQFormat::ci16);
    EXPECT_EQ(source.sampleRate, 5'760'000);
    EXPECT_EQ(source.center, 433'920'000);
    EXPECT_TRUE(source.frequencyKnown);
    ASSERT_EQ(source.pairs(), 1000u);
    const std::vector<float> read = iqtest::readSamples(source);
    for (std::size_t k = 0; k < read.size(); ++k) {
        // Scaling by 32767 and reading back by 32768 shrinks a value by 1/32768 of itself, which
        // the second term allows for; the first allows one step of rounding. For 0.5 the stored
        // number is 16383 or 16384 against an ideal 16384, at most one step off where 1.5 are
        // allowed.
        ASSERT_NEAR(read[k], written[k], 1.0 / 32768 + std::abs(written[k]) / 32768) << k;
    }
}

}  // namespace

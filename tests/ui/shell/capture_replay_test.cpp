// SPDX-License-Identifier: MIT
// The capture's replay route reads each kind of I/Q file the open dialog reads: every file is
// written from the same reference signal, which the record's source must give back.
#include "ui/shell/capture_replay.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <variant>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "../../core/library/iq_test_files.h"

namespace {

using nlohmann::json;

// Few enough to write and compare in full for each row. It also fixes the length expected of an
// external record: 64 pairs at 2,000,000 per second last 0.000032 s.
constexpr std::size_t kPairs = 64;
// What the route itself says: the centre and rate of a file that states none.
constexpr double kRouteCentreHz = 98'000'000.0;
// Both route values differ from the centres and rates the test files state, so a route value used
// where the file has its own makes the comparison fail.
constexpr double kRouteRate = 2'400'000.0;

// Gives the bare sample bytes with no header, so the same result can serve as a raw file, a
// .sigmf-data file or the body of a WAV data chunk.
QByteArray samples(IQFormat format) {
    return iqtest::encode(format, iqtest::referenceSignal(kPairs));
}

// The datatype must name the format the matching .sigmf-data file is encoded in: nothing here
// compares the two, and a mismatch shows up only when the samples are read.
QByteArray sigmfMeta(const char* datatype, double rate, double centreHz) {
    // A braced list made up of pairs led by a string becomes a JSON object. json::array is needed
    // so that "captures" stays a list holding one object, whose centre applies from sample 0.
    const json meta = {
        {"global",
         {{"core:version", "1.0.0"}, {"core:datatype", datatype}, {"core:sample_rate", rate}}  },
        {"captures",    json::array({{{"core:frequency", centreHz}, {"core:sample_start", 0}}})},
        {"annotations", json::array()                                                          },
    };
    return QByteArray::fromStdString(meta.dump(2));
}

// Puts the extra chunks between the header and the samples, so the data does not start at a fixed
// offset and a reader has to walk the chunks to find it.
QByteArray wav(std::uint32_t rate, const QByteArray& extraChunks) {
    return iqtest::riff("RIFF", iqtest::chunk("fmt ", iqtest::fmtBody(1, 2, rate, 16)) + extraChunks
                                    + iqtest::chunk("data", samples(IQFormat::ci16)));
}

// One kind of file: what to write, what the route names, and what the resulting source must
// report.
struct ReadRow {
    const char* name;
    // Files to write: a name ("recordings/..." or "elsewhere/...") and its bytes.
    std::vector<std::pair<const char*, QByteArray>> files;
    const char* routeFile;  // "elsewhere/..." becomes an absolute path; a plain name stays
    // Format, rate and centre are expected values, compared with the source. Where a file states
    // no rate or centre, the row holds the route's constant instead.
    IQFormat format;
    double rate;
    double centreHz;
    // For SigMF this differs from routeFile: the route names the .sigmf-meta file while the
    // samples lie in the .sigmf-data file beside it.
    const char* dataFile;  // where the samples are read from
};

// Each row shows which value wins. The plain WAV takes its rate of 1,000,000 from its header but
// the centre of 98,000,000 from the route, and old.iq takes both from the route. File names differ
// between rows because all rows share one temporary folder.
const ReadRow kReadRows[] = {
    {"sigmf_by_its_metadata",
     {{"elsewhere/band.sigmf-meta", sigmfMeta("cf32_le", 1'200'000, 433'920'000)},
      {"elsewhere/band.sigmf-data", samples(IQFormat::cf32)}},
     "elsewhere/band.sigmf-meta", IQFormat::cf32,
     1'200'000,  433'920'000,
     "elsewhere/band.sigmf-data"},
    {"sigmf_in_the_recordings_folder",
     {{"recordings/own.sigmf-meta", sigmfMeta("ci8", 2'000'000, 145'500'000)},
      {"recordings/own.sigmf-data", samples(IQFormat::ci8)}},
     "own.sigmf-meta",            IQFormat::ci8,
     2'000'000,  145'500'000,
     "recordings/own.sigmf-data"},
    {"wav_with_its_centre",
     {{"elsewhere/air.wav", wav(2'000'000, iqtest::chunk("auxi", iqtest::auxiBody(118'100'000)))}},
     "elsewhere/air.wav",         IQFormat::ci16,
     2'000'000,  118'100'000,
     "elsewhere/air.wav"        },
    {"wav_without_a_centre_takes_the_routes",
     {{"elsewhere/plain.wav", wav(1'000'000, iqtest::chunk("LIST", QByteArray(10, 'x')))}},
     "elsewhere/plain.wav",       IQFormat::ci16,
     1'000'000,  kRouteCentreHz,
     "elsewhere/plain.wav"      },
    {"raw_with_its_sidecar",
     {{"elsewhere/pmr.cu8", samples(IQFormat::cu8)},
      {"elsewhere/pmr.json", R"({"sample_rate": 1000000, "center_frequency": 446000000})"}},
     "elsewhere/pmr.cu8",         IQFormat::cu8,
     1'000'000,  446'000'000,
     "elsewhere/pmr.cu8"        },
 // What the route has always read: the centre and rate it names, 16-bit pairs from byte 0.
    {"raw_without_a_sidecar",
     {{"recordings/old.iq", samples(IQFormat::ci16)}},
     "old.iq",                    IQFormat::ci16,
     kRouteRate, kRouteCentreHz,
     "recordings/old.iq"        },
};

// Each test gets its own temporary folder with two parts: "recordings" for files routed by plain
// name and "elsewhere" for files routed by absolute path.
class CaptureReplayTest : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so no test writes into a folder
    // that was not created.
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath(QStringLiteral("recordings"));
        QDir(dir.path()).mkpath(QStringLiteral("elsewhere"));
    }
    QString path(const char* name) const { return dir.filePath(QString::fromUtf8(name)); }
    QString recordings() const { return path("recordings"); }
    // Centre and rate are passed even for files that state their own, which lets the rows show
    // when the file overrides them.
    CaptureRules::Replay route(const char* file) const {
        const QString name = QString::fromUtf8(file);
        return {name.startsWith(QLatin1String("elsewhere/")) ? path(file) : name, kRouteCentreHz,
                kRouteRate};
    }

    // Deletes the folder and its files when the fixture is destroyed, so no source may be read
    // after the test ends.
    QTemporaryDir dir;
};

TEST_F(CaptureReplayTest, ReadsEachFileAsTheOpenDialogDoes) {
    // Taken once and passed in, so the start time of each record can be compared exactly.
    const QDateTime now = QDateTime::currentDateTime();
    for (const ReadRow& row : kReadRows) {
        SCOPED_TRACE(row.name);
        for (const auto& [name, bytes] : row.files) {
            iqtest::writeFile(path(name), bytes);
        }
        // The result holds either the record or a message saying why there is none.
        const auto chosen = CaptureReplay::recording(route(row.routeFile), recordings(), now);
        // The message is read only when the assertion fails. On success the variant holds no
        // QString, and std::get would throw.
        ASSERT_TRUE(std::holds_alternative<Recording>(chosen))
            << std::get<QString>(chosen).toStdString();
        const Recording& record = std::get<Recording>(chosen);
        EXPECT_EQ(record.kind, Recording::Kind::band);
        EXPECT_EQ(record.mode, DemodMode::wfm);
        EXPECT_EQ(record.started, now);
        // Whether the file was routed by absolute path decides the title, the external flag and
        // the duration expected below.
        const bool absolute =
            QString::fromUtf8(row.routeFile).startsWith(QLatin1String("elsewhere/"));
        EXPECT_EQ(record.title, absolute ? QStringLiteral("FM band") : QStringLiteral("Test band"));
        EXPECT_EQ(record.isExternal(), absolute);

        // A plain name lies in the recordings folder, found through the program's paths; the
        // test's folder stands in for it.
        Recording located = record;
        if (!absolute) {
            located.externalPath = recordings() + QLatin1Char('/') + record.fileName;
        }
        const IQSource source = located.iqSource();
        // Canonical paths are compared because the temporary folder may be reached through a
        // symbolic link, which would make two spellings of one file differ.
        EXPECT_EQ(QFileInfo(source.url).canonicalFilePath(),
                  QFileInfo(path(row.dataFile)).canonicalFilePath());
        EXPECT_EQ(source.format, row.format);
        EXPECT_EQ(source.sampleRate, row.rate);
        EXPECT_EQ(source.center, row.centreHz);
        EXPECT_EQ(source.pairs(), kPairs);
        // Only a file routed by absolute path has its length worked out here; a plain name leaves
        // the duration at 0.
        EXPECT_DOUBLE_EQ(record.duration, absolute ? double(kPairs) / row.rate : 0.0);
        const std::vector<float> read = iqtest::readSamples(source);
        const std::vector<float> reference = iqtest::referenceSignal(kPairs);
        // Stops on a length mismatch, since the loop below indexes both vectors by the length of
        // the first.
        ASSERT_EQ(read.size(), reference.size());
        float worst = 0;
        for (size_t k = 0; k < read.size(); ++k) {
            worst = std::max(worst, std::fabs(read[k] - reference[k]));
        }
        // The allowed error depends on the format, as 8-bit samples hold the signal more coarsely
        // than 16-bit ones. The extra 1e-6 leaves room for float rounding.
        EXPECT_LE(worst, iqtest::quantum(row.format) + 1e-6f);
    }
}

// A refusal must come back as the text to show, not as a record that fails later when it is
// opened.
TEST_F(CaptureReplayTest, ARecordingTheImportRefusesIsNotReplayed) {
    // The first row has valid metadata but its .sigmf-data file is never written. The second has a
    // .wav name over 64 bytes of 'x', so it lacks the RIFF header.
    const struct {
        const char* name;
        const char* file;
        QByteArray bytes;
        const char* message;
    } rows[] = {
        {"sigmf_without_its_data", "elsewhere/lost.sigmf-meta", sigmfMeta("ci16_le", 2e6,                                   1e8),
         "The .sigmf-data file next to it is missing."},
        {"not_a_wav_file",                        "elsewhere/fake.wav",                                    QByteArray(64,            'x'), "This isn't a WAV file."},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        iqtest::writeFile(path(row.file), row.bytes);
        const auto chosen =
            CaptureReplay::recording(route(row.file), recordings(), QDateTime::currentDateTime());
        ASSERT_TRUE(std::holds_alternative<QString>(chosen));
        EXPECT_EQ(std::get<QString>(chosen), QString::fromUtf8(row.message));
    }
}

}  // namespace

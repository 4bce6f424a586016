// SPDX-License-Identifier: MIT
// The lived-in week of activity (a log of about a megabyte) cut off or damaged: the log keeps
// every whole record on either side of the damage, sets the file aside byte for byte and says
// so, and writes what it kept back at once.
#include <map>
#include <string>

#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/common/json_coding.h"
#include "core/common/store_problems.h"
#include "core/platform/notifier.h"
#include "core/scanner/activity_file.h"
#include "core/scanner/activity_log.h"
#include "core/scanner/transmitter.h"
#include "lived_in.h"
#include "scanner_fixtures.h"
#include "scoped_env.h"

namespace {

class SilentNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

// The bytes from `from` up to `to` are spoiled.
struct Damage {
    qsizetype from;
    qsizetype to;
};

// The records of `all` that lie in `file` clear of the damage. Each record is found by its own
// compact form, which is how the file holds it.
template <typename Key, typename Record>
std::map<Key, Record> clearOf(const std::map<Key, Record>& all, const QByteArray& file,
                              const Damage& damage) {
    std::map<Key, Record> kept;
    for (const auto& [key, record] : all) {
        const QByteArray text = json_coding::dumpCompact(toJson(record));
        const qsizetype at = file.indexOf(text);
        EXPECT_GE(at, 0);
        if (at + text.size() <= damage.from || at >= damage.to) {
            kept.emplace(key, record);
        }
    }
    return kept;
}

class LivedInWeek : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        scannertest::app();
        const testsupport::TempDir scratch;
        QString error;
        const QString path = QString::fromStdString(scratch.file("activity.json"));
        ASSERT_TRUE(livedin::writeActivity(path, &error)) << error.toStdString();
        s_file = new QByteArray(readWholeFile(path).value_or(QByteArray()));
        const std::optional<ActivityStored> whole = decodeActivity(*s_file);
        ASSERT_TRUE(whole.has_value());
        s_whole = new ActivityStored(*whole);
    }
    static void TearDownTestSuite() {
        delete s_file;
        delete s_whole;
    }

    std::unique_ptr<ActivityLog> open() const {
        return std::make_unique<ActivityLog>(path, ActivityEnvironment{},
                                             std::make_unique<SilentNotifier>());
    }

    static const QByteArray* s_file;
    static const ActivityStored* s_whole;
    testsupport::TempDir dir;
    QString path = QString::fromStdString(dir.file("activity.json"));
};

const QByteArray* LivedInWeek::s_file = nullptr;
const ActivityStored* LivedInWeek::s_whole = nullptr;

// A week of scanning: a few busy channels hold most of the megabyte in their transmissions.
TEST_F(LivedInWeek, IsALivedInLog) {
    EXPECT_GT(s_file->size(), 1'000'000);
    EXPECT_GE(s_whole->channels.size(), 5u);
    EXPECT_GE(s_whole->bands.size(), 4u);
    EXPECT_GE(s_whole->stations.size(), 5u);
    EXPECT_GE(s_whole->transmitters.all().size(), 8u);
}

TEST_F(LivedInWeek, DamageCostsOnlyTheRecordsItSpoils) {
    const QByteArray& file = *s_file;
    const qsizetype size = file.size();
    const qsizetype stationsAt = file.indexOf("\"stations\":");
    ASSERT_GT(stationsAt, 0);
    const qsizetype lastScanAt = file.indexOf("\"lastScan\":");
    ASSERT_GT(lastScanAt, 0);
    const qsizetype lastScanEnd = file.indexOf('"', lastScanAt + 12) + 1;
    struct Row {
        const char* name;
        Damage damage;
        bool zeroed;  // the bytes are set to zero; otherwise the file ends where they start
    };
    const Row rows[] = {
        {"cut off in the first quarter",          {size / 4, size},           false},
        {"cut off half way",                      {size / 2, size},           false},
        {"cut off among the stations",            {stationsAt + 300, size},   false},
        {"cut off 60 bytes before the end",       {size - 60, size},          false},
        {"200 bytes zeroed in the first quarter", {size / 4, size / 4 + 200}, true },
        {"200 bytes zeroed half way",             {size / 2, size / 2 + 200}, true },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QByteArray damaged = file;
        if (row.zeroed) {
            damaged.replace(row.damage.from, row.damage.to - row.damage.from,
                            QByteArray(row.damage.to - row.damage.from, '\0'));
        } else {
            damaged.truncate(row.damage.from);
        }
        ASSERT_TRUE(writeFileAtomically(path, damaged));
        StoreProblems::shared().takePending();

        const auto channels = clearOf(s_whole->channels, file, row.damage);
        const auto bands = clearOf(s_whole->bands, file, row.damage);
        const auto stations = clearOf(s_whole->stations, file, row.damage);
        const auto transmitters = clearOf(s_whole->transmitters.all(), file, row.damage);
        const auto log = open();
        EXPECT_EQ(log->channels(), channels);
        EXPECT_EQ(log->bands(), bands);
        EXPECT_EQ(log->stations(), stations);
        EXPECT_EQ(log->transmitters().all(), transmitters);
        const bool lastScanKept = lastScanEnd <= row.damage.from || lastScanAt >= row.damage.to;
        EXPECT_EQ(log->lastSweep(), lastScanKept ? s_whole->lastScan : std::nullopt);
        EXPECT_FALSE(log->hasUnsavedChanges());

        // Aside as it was, said once; what was kept is in the file again.
        const std::vector<StoreProblems::Report> reports = StoreProblems::shared().takePending();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].kind, StoreProblems::Kind::setAside);
        EXPECT_EQ(reports[0].path, log->setAsidePath());
        EXPECT_EQ(readWholeFile(log->setAsidePath()), damaged);
        const std::optional<ActivityStored> written =
            decodeActivity(readWholeFile(path).value_or(QByteArray()));
        ASSERT_TRUE(written.has_value());
        EXPECT_EQ(written->channels, channels);
        EXPECT_EQ(written->transmitters.all(), transmitters);
        QFile::remove(log->setAsidePath());
    }
}

}  // namespace

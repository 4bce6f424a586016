// SPDX-License-Identifier: MIT
#include "core/scanner/activity_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/platform/notifier.h"
#include "core/scanner/activity_log.h"
#include "scanner_fixtures.h"
#include "scoped_env.h"

using scannertest::at;

namespace {

// Checks what the activity log writes to disk and what it makes of a file when it opens. Tests
// either record sweeps and save, or place JSON at the path first, because the log reads its file
// while it is being constructed. They then look at the raw bytes, the log's contents or a second
// log opened on the same path. The fixture gives its logs a shared fake clock and this notifier,
// which drops whatever is posted. One test skips the log and calls the encoder directly.
class SilentNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

// The fractional values are exact in binary, so they enter the log unrounded and the exact
// comparisons after a reload start from clean numbers.
SweepReport::Heard heard(double f, const char* preset) {
    SweepReport::Heard h;
    h.frequency = f;
    h.presetID = QString::fromLatin1(preset);
    h.mode = DemodMode::nfm;
    h.snrDB = 25;
    h.offsetHz = -310.5;
    h.channelSNR = 17.25f;
    h.bandwidth = 10546.875;
    return h;
}

// A file that cannot be opened reads as empty, so tests that care whether a file is there ask
// QFile::exists instead.
QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Returns void because ASSERT_TRUE needs it; a failed assertion leaves this helper but not the
// test that called it. The file is closed on return, so a log opened next sees all the bytes.
void writeAll(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The smallest file that loads: one channel, one band, nothing optional.
nlohmann::json minimalFile() {
    return nlohmann::json::parse(R"({
        "version": 1,
        "channels": [{"frequency": 156800000, "presetID": "marine", "mode": "NFM",
                      "onAir": [], "transmissions": [{"start": "2026-03-01T10:00:00Z",
                                                      "end": "2026-03-01T10:00:04Z"}],
                      "count": 1, "firstHeard": "2026-03-01T10:00:00Z",
                      "lastHeard": "2026-03-01T10:00:04Z", "alert": true}],
        "bands": [{"presetID": "*", "observed": [1, 2], "busy": []}]
    })");
}

class File : public ::testing::Test {
protected:
    File() { scannertest::app(); }
    // Each call builds a separate log, and two may be alive over one path. The second knows what
    // was saved by then, not what the first holds in memory. The clock is shared, so advancing it
    // also reaches logs that are already open.
    std::unique_ptr<ActivityLog> open(const QString& at) {
        ActivityEnvironment env;
        env.clock = clock.clock();
        // One hour east of UTC, while stored dates end in Z: 10:00 in the file is 11:00 in the
        // log's zone, so mixing up the two would show.
        env.zone = QTimeZone(3600);
        env.newId = scannertest::countingIds();
        return std::make_unique<ActivityLog>(at, env, std::make_unique<SilentNotifier>());
    }
    std::unique_ptr<ActivityLog> open() { return open(path); }

    testsupport::TempDir dir;
    // Built from dir, which must stay declared above it because members are initialised in
    // declaration order.
    QString path = QString::fromStdString(dir.file("activity.json"));
    scannertest::FakeClock clock;
    const Timestamp t0 = at("2026-03-02T10:00:00Z");
};

}  // namespace

TEST_F(File, RoundTripThroughARestart) {
    auto log = open();
    EXPECT_FALSE(QFile::exists(path));
    // Sweeps of 12.5 s join across at most 2.5 sweeps, about 31 s. These are 60 s apart, so each
    // starts a new stretch, which gives the four expected below.
    for (int i = 0; i < 4; ++i) {
        SweepReport r;
        r.date = addSeconds(t0, i * 60.0 + (i == 0 ? 0.25 : 0.0));  // fraction dropped
        r.duration = 12.5;
        r.presetIDs = {QStringLiteral("marine"), QStringLiteral("fm")};
        r.heard = {heard(156'800'000, "marine"), heard(156'650'000, "marine")};
        r.stations = {
            {98'200'000, 31.5f}
        };
        log->record(r);
    }
    // Markup characters and quotes check that the name is escaped on writing and restored on
    // reading. Naming alone does not save; the alert edit below writes it out.
    log->nameStation(98'200'000, QStringLiteral("Radio <One> & \"Two\""));
    log->setAlert(true, 156'800'000);  // saves
    ASSERT_FALSE(log->hasUnsavedChanges());

    const QByteArray bytes = readAll(path);
    EXPECT_FALSE(bytes.contains('\n'));
    // Works as a test for compact output because no stored text, the station name included, has a
    // colon followed by a space.
    EXPECT_FALSE(bytes.contains(": "));
    EXPECT_TRUE(bytes.contains("\"lastScan\":\"2026-03-02T10:03:00Z\""));
    EXPECT_TRUE(bytes.contains("\"firstHeard\":\"2026-03-02T10:00:00Z\""));

    auto back = open();
    EXPECT_EQ(back->setAsidePath(), QString());
    // The stretches the station was heard come back too, to whole seconds.
    auto bands = log->bands();
    // bands is a copy, so this edits the expectation and not the log. Only the first sweep had a
    // fraction: its stretch starts and ends at 10:00:00.25 in memory but comes back as 10:00:00.
    Transmission& first = bands.at(QStringLiteral("fm")).stationsOnAir.at(0);
    first.start = first.end = t0;
    EXPECT_EQ(back->bands(), bands);
    EXPECT_EQ(back->bands().at(QStringLiteral("fm")).stationsOnAir.size(), 4u);
    EXPECT_EQ(back->stations(), log->stations());
    EXPECT_EQ(back->lastSweep(), at("2026-03-02T10:03:00Z"));
    ASSERT_EQ(back->channels().size(), 2u);
    const auto& c = back->channels().at(156'800'000);
    EXPECT_TRUE(c.alert);
    EXPECT_EQ(c.onAir, log->channels().at(156'800'000).onAir);
    EXPECT_EQ(c.count, log->channels().at(156'800'000).count);
    EXPECT_EQ(c.transmissions.back().end, at("2026-03-02T10:03:00Z"));
    EXPECT_EQ(back->transmitters().all().size(), log->transmitters().all().size());
    // Looked up by id, so a transmitter that came back under another id would make at() throw.
    for (const auto& [id, t] : log->transmitters().all()) {
        const auto& u = back->transmitters().all().at(id);
        EXPECT_EQ(u.offsetHz, t.offsetHz);
        EXPECT_EQ(u.levelVar, t.levelVar);
        EXPECT_EQ(u.onAir, t.onAir);
        EXPECT_EQ(u.days, t.days);
        EXPECT_EQ(u.lastHeard, at("2026-03-02T10:03:00Z"));
    }
    // Reading a whole file is not a change, so nothing is waiting to be written.
    EXPECT_FALSE(back->hasUnsavedChanges());
}

TEST_F(File, OptionalKeysAndVersions) {
    nlohmann::json j = minimalFile();
    // A higher version number alone does not get the file turned away.
    j["version"] = 2;
    writeAll(path, QByteArray::fromStdString(j.dump()));
    auto log = open();
    EXPECT_EQ(log->channels().size(), 1u);
    EXPECT_TRUE(log->stations().empty());
    EXPECT_FALSE(log->lastSweep().has_value());
    EXPECT_TRUE(log->transmitters().all().empty());
    // Short week arrays are padded so nothing indexes past their end.
    EXPECT_EQ(log->channels().at(156'800'000).onAir.size(), 168u);
    // The stored list is [1, 2], so finding 2 in slot 1 shows the padding goes after the stored
    // values.
    EXPECT_EQ(log->bands().at(QStringLiteral("*")).observed[1], 2);
    EXPECT_EQ(log->bands().at(QStringLiteral("*")).busy.size(), 168u);
    // A transmission stored without its time on the air was on the air for its span at most.
    EXPECT_DOUBLE_EQ(log->channels().at(156'800'000).transmissions.at(0).onAir, 4);
}

TEST_F(File, DuplicateKeysKeepTheFirstEntry) {
    nlohmann::json j = minimalFile();
    nlohmann::json second = j["channels"][0];
    // Same frequency but another band, so the band that survives tells which entry won.
    second["presetID"] = "vhfbiz";
    j["channels"].push_back(second);
    nlohmann::json band = j["bands"][0];
    // Slot 0 would read 9 instead of 1 if the later entry won or the two were added up.
    band["observed"] = {9};
    j["bands"].push_back(band);
    j["stations"] = nlohmann::json::parse(R"([
        {"frequency": 98200000, "snrDB": 20, "lastHeard": "2026-03-01T10:00:00Z", "name": "A"},
        {"frequency": 98200000, "snrDB": 30, "lastHeard": "2026-03-01T10:00:00Z"}])");
    writeAll(path, QByteArray::fromStdString(j.dump()));
    auto log = open();
    EXPECT_EQ(log->channels().at(156'800'000).presetID, QStringLiteral("marine"));
    EXPECT_EQ(log->bands().at(QStringLiteral("*")).observed[0], 1);
    EXPECT_EQ(log->stations().at(98'200'000).name, QStringLiteral("A"));
}

// A file that does not decode whole is kept aside as it was. What it holds whole is kept: a
// record that does not decode costs only itself, and what was kept is written back at once.
TEST_F(File, UndecodableFileIsKeptAsideAndItsWholeRecordsKept) {
    struct Row {
        const char* name;
        // Edits a fresh minimalFile(); left null when raw is set, so it must not be called then.
        std::function<void(nlohmann::json&)> spoil;
        const char* raw;  // used instead of the spoiled JSON when set
        // The minimal file has one channel and one band, so 1 and 1 mean that both survived the
        // damage elsewhere.
        size_t channels;  // kept
        size_t bands;
    };
    const Row rows[] = {
        {"channel_without_alert", [](auto& j) { j["channels"][0].erase("alert"); },             nullptr,           0, 1},
        {"null_required_key",     [](auto& j) { j["channels"][0]["count"] = nullptr; },         nullptr,           0, 1},
        {"unknown_mode",          [](auto& j) { j["channels"][0]["mode"] = "FM"; },             nullptr,           0, 1},
        {"date_with_offset",
         [](auto& j) { j["channels"][0]["firstHeard"] = "2026-03-01T11:00:00+01:00"; },         nullptr,           0,
         1                                                                                                             },
        {"bad_band",              [](auto& j) { j["bands"][0]["observed"] = "none"; },          nullptr,           1, 0},
 // A broadcast band's stretches are records of their own inside its record.
        {"band_with_stretches",
         [](auto& j) {
             j["bands"][0]["stationsOnAir"] = nlohmann::json::parse(
                 R"([{"start":"2026-03-01T10:00:00Z","end":"2026-03-01T10:05:00Z","onAir":300}])");
             // The damage is in the channel, not the band: the file fails as a whole, yet the band
             // must be kept with its stretch.
             j["channels"][0].erase("alert");
         },                                                                                     nullptr,           0, 1},
        {"bad_transmitter",
         [](auto& j) { j["transmitters"] = nlohmann::json::parse(R"({"all":[{"id":"x"}]})"); },
         nullptr,                                                                                                  1, 1},
        {"number_too_large",      nullptr,
         R"({"version":1,"channels":[],"bands":[],"stations":[{"frequency":1e999,"snrDB":1,)"
         R"("lastHeard":"2026-03-01T10:00:00Z"}]})",                                                               0, 0},
        {"not_json",              nullptr,                                                      "{\"version\":1,", 0, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Starts each row in an empty folder, so a .damaged file from the row before can affect
        // neither the name nor the bytes checked below.
        QDir(QString::fromStdString(dir.path())).removeRecursively();
        QDir().mkpath(QString::fromStdString(dir.path()));
        QByteArray bytes;
        if (row.raw) {
            // Raw text covers what a JSON object cannot hold: a number beyond the range of a
            // double, and text that breaks off.
            bytes = row.raw;
        } else {
            nlohmann::json j = minimalFile();
            row.spoil(j);
            bytes = QByteArray::fromStdString(j.dump());
        }
        writeAll(path, bytes);
        auto log = open();
        EXPECT_EQ(log->channels().size(), row.channels);
        EXPECT_EQ(log->bands().size(), row.bands);
        // The expected count comes from the same spoiled input: 1 for the row with a stretch,
        // otherwise 0 through the empty default. begin() needs the check for a kept band.
        if (!row.raw && row.bands > 0) {
            nlohmann::json j = minimalFile();
            row.spoil(j);
            EXPECT_EQ(log->bands().begin()->second.stationsOnAir.size(),
                      j["bands"][0].value("stationsOnAir", nlohmann::json::array()).size());
        }
        EXPECT_TRUE(log->transmitters().all().empty());
        ASSERT_FALSE(log->setAsidePath().isEmpty());
        EXPECT_EQ(log->setAsidePath(), path + QStringLiteral(".damaged"));
        EXPECT_EQ(readAll(log->setAsidePath()), bytes);
        EXPECT_FALSE(log->hasUnsavedChanges());
        // With nothing kept, the damaged file has moved aside and no empty one takes its place.
        if (row.channels + row.bands == 0) {
            EXPECT_FALSE(QFile::exists(path));
        } else {
            // The file written back must load whole, with the same records and without being set
            // aside again.
            const auto again = open();
            EXPECT_EQ(again->channels(), log->channels());
            EXPECT_EQ(again->bands(), log->bands());
            EXPECT_TRUE(again->setAsidePath().isEmpty());
        }
    }
}

TEST_F(File, SavingTwiceWithoutAChangeWritesOnce) {
    auto log = open();
    SweepReport r;
    r.date = t0;
    r.duration = 5;
    log->record(r);
    ASSERT_TRUE(log->save());
    // With the file gone, a second write would show by bringing it back. save() still returns true
    // when there is nothing to write.
    QFile::remove(path);
    EXPECT_TRUE(log->save());
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(File, FailedSaveStaysUnsavedAndIsTriedAgain) {
    // The folder does not exist yet: the log still opens, empty, and only saving fails.
    const QString missing = QString::fromStdString(dir.file("no-such-folder/activity.json"));
    auto log = open(missing);
    SweepReport r;
    r.date = t0;
    r.duration = 5;
    r.heard = {heard(156'800'000, "marine")};
    log->record(r);
    EXPECT_FALSE(log->save());
    EXPECT_TRUE(log->hasUnsavedChanges());
    // Removes the cause of the failure; the same log must then save without recording the sweep
    // again.
    QDir().mkpath(QFileInfo(missing).path());
    EXPECT_TRUE(log->save());
    EXPECT_FALSE(log->hasUnsavedChanges());
    EXPECT_EQ(open(missing)->channels().size(), 1u);
}

TEST_F(File, FullDiskLeavesTheOldFileAndRetries) {
    auto log = open();
    SweepReport r;
    r.date = t0;
    r.duration = 5;
    r.heard = {heard(156'800'000, "marine")};
    log->record(r);
    ASSERT_TRUE(log->save());
    const QByteArray before = readAll(path);
    r.heard = {heard(156'650'000, "marine")};
    // The clock has not moved, so this does not reach the once-a-minute save, and the failure set
    // up next is met by the explicit save().
    log->record(r);
    // Just one failure, so the second save() below goes through.
    AtomicFileTesting::failNextWrites(1);
    EXPECT_FALSE(log->save());
    EXPECT_EQ(readAll(path), before);
    EXPECT_TRUE(log->hasUnsavedChanges());
    EXPECT_TRUE(log->save());
    EXPECT_EQ(open()->channels().size(), 2u);
}

TEST_F(File, LogSavedBeforeAnySweep) {
    ActivityStored empty;
    const auto bytes = encodeActivity(empty);
    ASSERT_TRUE(bytes.has_value());
    const auto j = nlohmann::json::parse(bytes->toStdString());
    // Without a sweep the key is left out, not written as null, whereas the lists below are
    // present even when empty.
    EXPECT_FALSE(j.contains("lastScan"));
    EXPECT_TRUE(j.at("stations").is_array());
    EXPECT_TRUE(j.at("transmitters").at("all").is_array());
    EXPECT_EQ(j.at("version"), 1);

    ActivityStored s;
    s.stations[98'200'000] = ActivityStation{98'200'000, 20, t0, std::nullopt};
    EXPECT_FALSE(
        nlohmann::json::parse(encodeActivity(s)->toStdString()).at("stations")[0].contains("name"));
    // JSON has no NaN, so the encoder returns nothing at all instead of bytes with a hole in them.
    s.stations[98'200'000].snrDB = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE(encodeActivity(s).has_value());
}

TEST_F(File, PruneLooksAtTheOldestTransmissionOnly) {
    // The first transmission ended 6 days ago; a later entry is older still (clock trouble).
    nlohmann::json j = minimalFile();
    j["channels"][0]["transmissions"] = nlohmann::json::parse(R"([
        {"start": "2026-02-24T10:00:00Z", "end": "2026-02-24T10:00:00Z"},
        {"start": "2026-02-20T10:00:00Z", "end": "2026-02-20T10:00:00Z"}])");
    writeAll(path, QByteArray::fromStdString(j.dump()));
    auto log = open();
    // Moves past the minute between saves made by sweeps; without it the sweep below would neither
    // prune nor save.
    clock.advance(120);
    SweepReport r;
    r.date = t0;
    r.duration = 5;
    log->record(r);  // prunes and saves
    // Pruning stops at the first entry, which is inside the week, so the 10-day-old one behind it
    // stays too.
    EXPECT_EQ(log->channels().at(156'800'000).transmissions.size(), 2u);
}

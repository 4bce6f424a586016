// SPDX-License-Identifier: MIT
// The activity file against damaged records and refused saves: a bad value costs only itself,
// and a save that cannot be made is never silent.
#include <algorithm>
#include <cmath>

#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/common/atomic_file.h"
#include "core/platform/notifier.h"
#include "core/scanner/activity_file.h"
#include "core/scanner/activity_log.h"
#include "scanner_fixtures.h"
#include "scoped_env.h"

using scannertest::at;

namespace {

class SilentNotifier : public Notifier {
public:
    void requestPermission() override {}
    void post(const QString&, const QString&, double) override {}
};

SweepReport::Heard heard(double f) {
    SweepReport::Heard h;
    h.frequency = f;
    h.presetID = QStringLiteral("marine");
    h.mode = DemodMode::nfm;
    h.snrDB = 25;
    h.offsetHz = -310.5;
    h.channelSNR = 17.25f;
    h.bandwidth = 10546.875;
    return h;
}

// A five-second sweep that heard one signal.
SweepReport sweepHearing(Timestamp date, const SweepReport::Heard& signal) {
    SweepReport r;
    r.date = date;
    r.duration = 5;
    r.heard = {signal};
    return r;
}

std::vector<QString>* g_warnings = nullptr;

void keepWarnings(QtMsgType type, const QMessageLogContext&, const QString& text) {
    if (g_warnings && type == QtWarningMsg) {
        g_warnings->push_back(text);
    }
}

// Collects the warnings logged while it lives.
struct WarningLog {
    WarningLog() {
        g_warnings = &lines;
        previous = qInstallMessageHandler(keepWarnings);
    }
    ~WarningLog() {
        qInstallMessageHandler(previous);
        g_warnings = nullptr;
    }
    bool mentions(const QString& text) const {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const QString& l) { return l.contains(text); });
    }
    std::vector<QString> lines;
    QtMessageHandler previous = nullptr;
};

class ActivityFileRepair : public ::testing::Test {
protected:
    ActivityFileRepair() { scannertest::app(); }
    std::unique_ptr<ActivityLog> open() {
        ActivityEnvironment env;
        env.clock = clock.clock();
        env.zone = QTimeZone(3600);
        env.newId = scannertest::countingIds();
        return std::make_unique<ActivityLog>(path, env, std::make_unique<SilentNotifier>());
    }

    testsupport::TempDir dir;
    QString path = QString::fromStdString(dir.file("activity.json"));
    scannertest::FakeClock clock;
    const Timestamp t0 = at("2026-03-02T10:00:00Z");
};

}  // namespace

// A transmitter stored with a sample count of -1 once divided by zero at its first sighting;
// the NaN fingerprint then made every later save fail, and the whole run was lost at exit.
TEST_F(ActivityFileRepair, DamagedTransmitterRecordDoesNotStopSaving) {
    // A channel whose transmission count went negative, and its transmitter.
    nlohmann::json j = nlohmann::json::parse(R"({"version": 1, "bands": [],
        "channels": [{"frequency": 156800000, "presetID": "marine", "mode": "NFM", "onAir": [],
                      "transmissions": [], "count": -3, "firstHeard": "2026-03-01T10:00:00Z",
                      "lastHeard": "2026-03-01T10:00:04Z", "alert": false}]})");
    j["transmitters"] = nlohmann::json::parse(R"({"all": [{
        "id": "6F1C8C0E-2B7A-4C55-9B2E-0C5D8F9A1B23", "channel": 156800000, "presetID": "marine",
        "mode": "NFM", "tag": "A", "offsetHz": -310.5, "offsetVar": -25, "levelDB": 17.25,
        "levelVar": 0, "bandwidth": 10546.875, "samples": -1, "onAir": [], "transmissions": 1,
        "longest": 0, "firstHeard": "2026-03-01T10:00:00Z", "lastHeard": "2026-03-01T10:00:04Z",
        "days": ["2026-03-01"]}]})");
    ASSERT_TRUE(writeFileAtomically(path, QByteArray::fromStdString(j.dump())));
    {
        auto log = open();
        EXPECT_EQ(log->setAsidePath(), QString());
        EXPECT_EQ(log->channels().at(156'800'000).count, 0);
        log->record(sweepHearing(t0, heard(156'800'000)));
        EXPECT_TRUE(log->save());
        EXPECT_FALSE(log->hasUnsavedChanges());
    }
    auto back = open();
    ASSERT_EQ(back->transmitters().all().size(), 1u);
    const Transmitter& t = back->transmitters().all().begin()->second;
    EXPECT_EQ(t.samples, 1);
    EXPECT_DOUBLE_EQ(t.offsetHz, -310.5);
    EXPECT_DOUBLE_EQ(t.offsetVar, 0);
    EXPECT_EQ(back->channels().at(156'800'000).count, 1);
}

TEST_F(ActivityFileRepair, RefusedSavesAreLogged) {
    auto log = open();
    SweepReport r = sweepHearing(t0, heard(156'800'000));
    log->record(r);
    {
        WarningLog warnings;
        AtomicFileTesting::failNextWrites(1);
        EXPECT_FALSE(log->save());
        EXPECT_TRUE(warnings.mentions(path));
    }
    ASSERT_TRUE(log->save());
    const std::optional<QByteArray> before = readWholeFile(path);

    // A channel with eight transmitters folds any sighting into the nearest; an absurd (finite)
    // offset then squares to infinity in its running variance. That state cannot be written,
    // and the refusal must not pass silently.
    for (int i = 1; i <= 8; ++i) {
        r.date = addSeconds(t0, 20.0 * i);
        r.heard[0].offsetHz = 1000.0 * i;
        log->record(r);
    }
    r.date = addSeconds(t0, 200);
    r.heard[0].offsetHz = 1e200;
    log->record(r);
    {
        WarningLog warnings;
        EXPECT_FALSE(log->save());
        EXPECT_TRUE(warnings.mentions(QStringLiteral("not a number")));
    }
    EXPECT_EQ(readWholeFile(path), before);
    EXPECT_TRUE(log->hasUnsavedChanges());
}

// A channel value that is not a number is refused like every other, not written as null (which
// would make the whole file unreadable at the next start).
TEST_F(ActivityFileRepair, NonFiniteChannelValuesAreNotWritten) {
    ChannelActivity c;
    c.frequency = 156'800'000;
    c.presetID = QStringLiteral("marine");
    c.onAir.assign(168, 0.0);
    ActivityStored stored;
    stored.channels.emplace(c.frequency, c);
    ASSERT_TRUE(encodeActivity(stored).has_value());
    const double notNumbers[] = {std::nan(""), HUGE_VAL};
    for (double bad : notNumbers) {
        ActivityStored spoilt = stored;
        spoilt.channels.begin()->second.onAir[5] = bad;
        EXPECT_FALSE(encodeActivity(spoilt).has_value());
        spoilt = stored;
        spoilt.channels.begin()->second.frequency = bad;
        EXPECT_FALSE(encodeActivity(spoilt).has_value());
    }
}

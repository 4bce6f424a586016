// SPDX-License-Identifier: MIT
#include "core/scanner/activity_log.h"

#include <QFile>
#include <gtest/gtest.h>

#include "core/platform/notifier.h"
#include "core/scanner/week_hour.h"
#include "scanner_fixtures.h"
#include "scoped_env.h"

using scannertest::at;

namespace {

constexpr double kMarine16 = 156'800'000;

// Records what the log posts instead of talking to a desktop.
class RecordingNotifier : public Notifier {
public:
    struct Post {
        QString title, body;
        double frequency;
    };
    std::vector<Post>* posts;
    int* permissionRequests;
    RecordingNotifier(std::vector<Post>* p, int* r) : posts(p), permissionRequests(r) {}
    void requestPermission() override { ++*permissionRequests; }
    void post(const QString& title, const QString& body, double frequency) override {
        posts->push_back(Post{title, body, frequency});
    }
};

SweepReport::Heard heard(double f, const char* preset = "marine", DemodMode mode = DemodMode::nfm) {
    SweepReport::Heard h;
    h.frequency = f;
    h.presetID = QString::fromLatin1(preset);
    h.mode = mode;
    h.snrDB = 25;
    h.offsetHz = 150;
    h.channelSNR = 18;
    h.bandwidth = 11000;
    return h;
}

SweepReport report(Timestamp date, double duration, std::vector<SweepReport::Heard> heard = {},
                   std::set<QString> presets = {QStringLiteral("marine")}) {
    SweepReport r;
    r.date = date;
    r.duration = duration;
    r.presetIDs = std::move(presets);
    r.heard = std::move(heard);
    return r;
}

class Log : public ::testing::Test {
protected:
    Log() {
        scannertest::app();
        reopen();
    }
    void reopen() {
        log.reset();
        ActivityEnvironment env;
        env.clock = clock.clock();
        env.zone = QTimeZone(0);
        env.newId = scannertest::countingIds();
        auto n = std::make_unique<RecordingNotifier>(&posts, &permissionRequests);
        notifier = n.get();
        log = std::make_unique<ActivityLog>(path, env, std::move(n));
    }
    testsupport::TempDir dir;
    QString path = QString::fromStdString(dir.file("activity.json"));
    scannertest::FakeClock clock;  // 2026-03-02T10:00:00Z, Monday: slot 10
    std::vector<RecordingNotifier::Post> posts;
    int permissionRequests = 0;
    RecordingNotifier* notifier = nullptr;
    std::unique_ptr<ActivityLog> log;
    const Timestamp t0 = at("2026-03-02T10:00:00Z");
};

}  // namespace

TEST_F(Log, SweepWithoutPositiveDurationChangesNothing) {
    for (double d : {0.0, -1.0, std::nan("")}) {
        log->record(report(t0, d, {heard(kMarine16)}));
        EXPECT_TRUE(log->channels().empty()) << d;
        EXPECT_TRUE(log->bands().empty()) << d;
        EXPECT_FALSE(log->lastSweep().has_value()) << d;
        EXPECT_FALSE(log->hasUnsavedChanges()) << d;
    }
}

TEST_F(Log, FoldsHeardSignalsIntoWeekHourSeconds) {
    log->record(report(t0, 45, {heard(kMarine16)}));  // counts 30 s, Monday 10:00 = slot 10
    const ChannelActivity& c = log->channels().at(kMarine16);
    EXPECT_DOUBLE_EQ(c.onAir[10], 30);
    EXPECT_DOUBLE_EQ(c.totalOnAir(), 30);
    EXPECT_EQ(c.count, 1);
    EXPECT_EQ(c.transmissions.size(), 1u);
    EXPECT_EQ(c.firstHeard, t0);
    EXPECT_DOUBLE_EQ(log->bands().at(QStringLiteral("marine")).observed[10], 30);
    EXPECT_DOUBLE_EQ(log->bands().at(QStringLiteral("marine")).busy[10], 30);
    EXPECT_DOUBLE_EQ(log->bands().at(QStringLiteral("*")).busy[10], 30);
    EXPECT_EQ(log->lastSweep(), t0);
    EXPECT_EQ(log->transmitters().on(kMarine16).size(), 1u);
}

// A channel seen whole in every other sweep: each sighting stands for the sweep before as well, so
// its time on the air is not halved; and a sweep that saw it off the air ends the turn of the
// radio there, though the log still joins the transmission.
TEST_F(Log, ASightingStandsForTheSweepsThatCouldNotSeeItsChannel) {
    SweepReport::Heard a = heard(kMarine16);
    a.seconds = 2;
    log->record(report(t0, 1, {a}));
    log->record(report(addSeconds(t0, 2), 1, {a}));
    const ChannelActivity& c = log->channels().at(kMarine16);
    EXPECT_DOUBLE_EQ(c.totalOnAir(), 4);
    EXPECT_EQ(c.count, 1);
    EXPECT_DOUBLE_EQ(log->bands().at(QStringLiteral("marine")).observed[10], 2);
    EXPECT_DOUBLE_EQ(log->transmitters().on(kMarine16).at(0).totalOnAir(), 4);

    SweepReport off = report(addSeconds(t0, 3), 1);
    off.silent = {kMarine16};
    log->record(off);
    SweepReport::Heard b = heard(kMarine16);
    b.offsetHz = 2500;  // another radio answers
    b.channelSNR = 6;
    log->record(report(addSeconds(t0, 4), 1, {b}));
    EXPECT_EQ(log->channels().at(kMarine16).count, 1);
    const std::vector<Transmitter> radios = log->transmitters().on(kMarine16);
    ASSERT_EQ(radios.size(), 2u);
    EXPECT_EQ(radios[0].transmissions, 1);
    EXPECT_EQ(radios[1].transmissions, 1);
}

TEST_F(Log, JoiningTransmissions) {
    struct Row {
        const char* name;
        double duration;
        double gap;  // seconds between the two report dates
        std::int64_t count;
    };
    const Row rows[] = {
        {"short_sweeps_within_8s",   2,  6,   1},
        {"short_sweeps_beyond_8s",   2,  9,   2},
        {"ten_second_sweeps_25s",    10, 25,  1},
        {"ten_second_sweeps_26s",    10, 26,  2},
        {"clock_set_back_continues", 2,  -50, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log->clear();
        log->record(report(t0, row.duration, {heard(kMarine16)}));
        const Timestamp second = addSeconds(t0, row.gap);
        log->record(report(second, row.duration, {heard(kMarine16)}));
        const ChannelActivity& c = log->channels().at(kMarine16);
        EXPECT_EQ(c.count, row.count);
        EXPECT_EQ(c.transmissions.back().end, second);
    }
}

// A transmission's time on the air is what its sweeps count for, as the channel's on-air time
// counts them; the pauses the log joins into it are not on the air.
TEST_F(Log, JoinedPausesAreNotOnTheAir) {
    for (double second : {0.0, 2.0, 8.0, 16.0, 18.0}) {  // 2 s sweeps, pauses of 4 and 6 s
        log->record(report(addSeconds(t0, second), 2, {heard(kMarine16)}));
    }
    log->record(report(addSeconds(t0, 40), 2, {heard(kMarine16)}));  // a second call
    const ChannelActivity c = log->channels().at(kMarine16);
    ASSERT_EQ(c.transmissions.size(), 2u);
    EXPECT_DOUBLE_EQ(c.transmissions[0].duration(), 18);
    EXPECT_DOUBLE_EQ(c.transmissions[0].onAir, 10);
    EXPECT_DOUBLE_EQ(c.transmissions[1].onAir, 2);
    EXPECT_DOUBLE_EQ(c.transmissions[0].onAir + c.transmissions[1].onAir, c.totalOnAir());

    // Kept through the file.
    ASSERT_TRUE(log->save());
    reopen();
    EXPECT_EQ(log->channels().at(kMarine16).transmissions, c.transmissions);
}

TEST_F(Log, StationsBandsAndInterference) {
    SweepReport r = report(t0, 10, {heard(kMarine16), heard(446'006'250, "pmr")},
                           {QStringLiteral("marine"), QStringLiteral("air")});
    r.stations = {
        {98'200'000, 20}
    };
    log->record(r);
    EXPECT_FALSE(log->stations().at(98'200'000).name.has_value());
    EXPECT_FLOAT_EQ(*log->stations().at(98'200'000).snrDB, 20);
    EXPECT_EQ(log->bands().count(QStringLiteral("pmr")), 0u);  // not swept: only "*" is busy
    EXPECT_DOUBLE_EQ(log->bands().at(QStringLiteral("air")).busy[10], 0);
    EXPECT_DOUBLE_EQ(log->bands().at(QStringLiteral("air")).observed[10], 10);

    SweepReport later = report(addSeconds(t0, 100), 10, {}, {QStringLiteral("marine")});
    later.stations = {
        {98'200'000, 10}
    };
    log->setAlert(true, 446'006'250);
    later.interference = {kMarine16, 446'006'250, 1.0};
    log->record(later);
    EXPECT_FLOAT_EQ(*log->stations().at(98'200'000).snrDB, 19);
    EXPECT_EQ(log->channels().count(kMarine16), 0u);          // unwatched: removed
    EXPECT_EQ(log->channels().count(446'006'250), 1u);        // watched: stays
    EXPECT_EQ(log->transmitters().on(kMarine16).size(), 1u);  // fingerprints stay
    // Only the first sweep heard a channel: the station keeps no band but its own busy.
    EXPECT_DOUBLE_EQ(log->bands().at(QStringLiteral("*")).busy[10], 10);
}

// A broadcast band is busy whenever a station is heard: its stations are what it has on the air.
// "All bands" is the voice channels': stations, on the air whenever they are swept, would keep it
// busy in every sweep.
TEST_F(Log, StationsKeepTheirOwnBandBusy) {
    const std::set<QString> fmAndMarine{QStringLiteral("fm"), QStringLiteral("marine")};
    SweepReport r = report(t0, 20, {}, fmAndMarine);
    r.stations = {
        {98'200'000,  30},
        {104'900'000, 25}
    };
    log->record(r);
    log->record(report(addSeconds(t0, 20), 20, {}, fmAndMarine));  // nothing heard
    SweepReport both = report(addSeconds(t0, 40), 20, {heard(kMarine16)}, fmAndMarine);
    both.stations = {
        {98'200'000, 30}
    };
    log->record(both);
    const BandActivity& fm = log->bands().at(QStringLiteral("fm"));
    EXPECT_DOUBLE_EQ(fm.observed[10], 60);
    EXPECT_DOUBLE_EQ(fm.busy[10], 40);
    EXPECT_DOUBLE_EQ(log->bands().at(QStringLiteral("marine")).busy[10], 20);
    EXPECT_DOUBLE_EQ(log->bands().at(QStringLiteral("*")).busy[10], 20);
    EXPECT_DOUBLE_EQ(*log->profileForBands(std::set<QString>{QStringLiteral("fm")})[10], 40.0 / 60);
    EXPECT_DOUBLE_EQ(*log->profileForBands(std::nullopt)[10], 20.0 / 60);
    EXPECT_EQ(log->channels().size(), 1u) << "stations are not channels";
}

// When a broadcast band's stations were heard, as stretches joined as a channel's transmissions
// are: the band's last 24 hours have something to show although it has no channels. They go with
// the file and leave it a week after they end.
TEST_F(Log, StationsHeardMakeStretchesOfTheirBand) {
    const std::set<QString> fm{QStringLiteral("fm")};
    const auto sweep = [&](double afterS, bool station) {
        SweepReport r = report(addSeconds(t0, afterS), 10, {}, fm);
        if (station) {
            r.stations = {
                {98'200'000, 30}
            };
        }
        log->record(r);
    };
    sweep(0, true);
    sweep(10, true);
    sweep(20, false);
    sweep(30, true);   // 20 s after the last: within 2.5 sweeps, the same stretch
    sweep(100, true);  // a new one
    const std::vector<Transmission> expected{
        {t0,    addSeconds(t0, 30),  30},
        { addSeconds(t0, 100), addSeconds(t0, 100), 10},
    };
    EXPECT_EQ(log->bands().at(QStringLiteral("fm")).stationsOnAir, expected);
    EXPECT_TRUE(log->bands().at(QStringLiteral("*")).stationsOnAir.empty());

    ASSERT_TRUE(log->save());
    reopen();
    EXPECT_EQ(log->bands().at(QStringLiteral("fm")).stationsOnAir, expected);

    // A week and a bit later the next save prunes them.
    clock.advance(8 * 86400.0);
    sweep(8 * 86400.0, false);
    EXPECT_TRUE(log->bands().at(QStringLiteral("fm")).stationsOnAir.empty());
}

// A signal the scanner flags as a carrier while it is still on the air was never a call: the
// transmission it was making leaves the fingerprints, while the calls before it stay.
TEST_F(Log, FlaggedCarrierLeavesNoCall) {
    struct Row {
        const char* name;
        std::vector<double> calls;   // seconds of earlier calls, each heard on one sweep
        double carrierFrom;          // the carrier is heard every 2 s from here ...
        double flaggedAt;            // ... until it is reported as interference here
        size_t transmitters;         // on the channel afterwards
        std::int64_t transmissions;  // of the first of them
    };
    const Row rows[] = {
        {"a carrier alone",            {},      0,   12,  0, 0},
        {"a radio's calls before it",  {0, 60}, 120, 132, 1, 2},
        {"flagged long after it went", {},      0,   112, 1, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log->clear();
        for (double second : row.calls) {
            log->record(report(addSeconds(t0, second), 2, {heard(kMarine16)}));
        }
        const double lastHeard =
            row.flaggedAt > row.carrierFrom + 20 ? row.carrierFrom + 10 : row.flaggedAt - 2;
        for (double second = row.carrierFrom; second <= lastHeard; second += 2) {
            log->record(report(addSeconds(t0, second), 2, {heard(kMarine16)}));
        }
        SweepReport flagged = report(addSeconds(t0, row.flaggedAt), 2);
        flagged.interference = {kMarine16};
        log->record(flagged);
        const auto on = log->transmitters().on(kMarine16);
        ASSERT_EQ(on.size(), row.transmitters);
        if (!on.empty()) {
            EXPECT_EQ(on[0].transmissions, row.transmissions);
        }
    }
}

TEST_F(Log, StationSmoothingNeverDropsBelowBoth) {
    SweepReport r = report(t0, 10);
    r.stations = {
        {98'200'000, 30}
    };
    log->record(r);
    r.stations = {
        {98'200'000, 20}
    };
    log->record(r);
    EXPECT_FLOAT_EQ(*log->stations().at(98'200'000).snrDB, 29);
}

TEST_F(Log, ExistingChannelTakesTheNewModeKeepsItsBand) {
    log->record(report(t0, 10, {heard(kMarine16)}));
    log->record(report(addSeconds(t0, 100), 10, {heard(kMarine16, "vhfbiz", DemodMode::am)}));
    const ChannelActivity& c = log->channels().at(kMarine16);
    EXPECT_EQ(c.mode, DemodMode::am);
    EXPECT_EQ(c.presetID, QStringLiteral("marine"));
}

TEST_F(Log, NonFiniteMeasurementsNeverEnter) {
    SweepReport::Heard bad = heard(kMarine16);
    bad.channelSNR = std::numeric_limits<float>::quiet_NaN();
    SweepReport r = report(t0, 10, {bad, heard(std::numeric_limits<double>::infinity())});
    r.stations = {
        {98'200'000, std::numeric_limits<float>::infinity()}
    };
    log->record(r);
    EXPECT_TRUE(log->channels().empty());
    EXPECT_TRUE(log->stations().empty());
    EXPECT_TRUE(log->transmitters().all().empty());
    EXPECT_TRUE(log->save());
}

TEST_F(Log, SavesOnceAMinuteFromSweeps) {
    clock.advance(59);
    log->record(report(t0, 10, {heard(kMarine16)}));
    EXPECT_TRUE(log->hasUnsavedChanges());
    EXPECT_FALSE(QFile::exists(path));
    clock.advance(2);  // 61 s since the log was created
    log->record(report(addSeconds(t0, 5), 10, {heard(kMarine16)}));
    EXPECT_FALSE(log->hasUnsavedChanges());
    EXPECT_TRUE(QFile::exists(path));
}

TEST_F(Log, PruneDropsOldTransmissionsAndKeepsWatchedChannels) {
    // Transmissions 8 days and 1 day old on one channel (20 s on air).
    log->record(report(addSeconds(t0, -8 * 86400.0), 10, {heard(kMarine16)}));
    log->record(report(addSeconds(t0, -86400.0), 10, {heard(kMarine16)}));
    // 600 more channels with rising on-air time; the two watched ones have the least.
    for (int i = 0; i < 600; ++i) {
        log->record(
            report(addSeconds(t0, -3600.0), 10 + i * 0.01, {heard(200e6 + i * 12500.0, "vhfbiz")}));
    }
    log->setAlert(true, 200e6);
    log->setAlert(true, 200e6 + 3 * 12500.0);
    ASSERT_EQ(log->channels().size(), 601u);
    clock.advance(120);
    log->record(report(t0, 10));  // prunes, then saves
    EXPECT_FALSE(log->hasUnsavedChanges());
    EXPECT_EQ(log->channels().size(), 600u);
    EXPECT_TRUE(log->channels().count(200e6));
    EXPECT_TRUE(log->channels().count(200e6 + 3 * 12500.0));
    EXPECT_FALSE(log->channels().count(200e6 + 1 * 12500.0));  // least on air of the unwatched
    const ChannelActivity& c = log->channels().at(kMarine16);
    EXPECT_EQ(c.transmissions.size(), 1u);
    EXPECT_EQ(c.count, 2);

    // With 600 channels nothing more goes.
    clock.advance(120);
    log->record(report(t0, 10));
    EXPECT_EQ(log->channels().size(), 600u);
}

TEST_F(Log, Profiles) {
    // 29 s observed in slot 10 gives no value; 30 s observed with 45 s on air caps at 1.
    log->record(report(t0, 29, {heard(kMarine16)}));
    EXPECT_FALSE(log->profileForChannel(kMarine16)[10].has_value());
    log->record(report(addSeconds(t0, 1), 1, {}));
    ASSERT_DOUBLE_EQ(log->bands().at(QStringLiteral("marine")).observed[10], 30);
    EXPECT_DOUBLE_EQ(*log->profileForChannel(kMarine16)[10], 29.0 / 30.0);

    const auto all = log->profileForBands(std::nullopt);
    EXPECT_EQ(all, log->profileForBands(std::set<QString>{QStringLiteral("*")}));
    EXPECT_DOUBLE_EQ(*all[10], 29.0 / 30.0);
    const auto none = log->profileForBands(std::set<QString>{});
    EXPECT_TRUE(std::none_of(none.begin(), none.end(), [](auto v) { return v.has_value(); }));
    EXPECT_DOUBLE_EQ(log->scannedSeconds(std::set<QString>{}), 0);
    EXPECT_DOUBLE_EQ(log->scannedSeconds(std::nullopt), 30);
    EXPECT_EQ(log->profileForChannel(1.0).size(), 168u);
}

TEST_F(Log, BusiestAndHourOfDay) {
    ActivityLog::Profile p(168);
    EXPECT_TRUE(ActivityLog::busiest(p, 3).empty());
    p[5] = 0.0;
    p[40] = 0.5;
    p[20] = 0.5;
    p[100] = 0.9;
    const auto top = ActivityLog::busiest(p, 3);
    ASSERT_EQ(top.size(), 3u);
    EXPECT_EQ(top[0].hour, 100);
    EXPECT_EQ(top[1].hour, 20);  // equal values in ascending slot order
    EXPECT_EQ(top[2].hour, 40);
    EXPECT_TRUE(ActivityLog::busiest(p, 0).empty());

    ActivityLog::Profile tuesday(168);
    tuesday[24 + 14] = 0.25;
    const auto day = ActivityLog::byHourOfDay(tuesday);
    ASSERT_EQ(day.size(), 24u);
    for (int h = 0; h < 24; ++h) {
        EXPECT_EQ(day[h].has_value(), h == 14) << h;
    }
    EXPECT_DOUBLE_EQ(*day[14], 0.25);
}

TEST_F(Log, Suggestions) {
    // A single long transmission is never suggested.
    log->record(report(t0, 30, {heard(kMarine16)}));
    for (int i = 1; i < 20; ++i) {
        log->record(report(addSeconds(t0, i * 20.0), 30, {heard(kMarine16)}));
    }
    // Two channels with the same on-air time and count; the later one heard more recently.
    for (double f : {156'300'000.0, 156'650'000.0}) {
        const double base = f == 156'300'000.0 ? 0 : 3600;
        log->record(report(addSeconds(t0, base - 7200), 10, {heard(f)}));
        log->record(report(addSeconds(t0, base - 3600), 10, {heard(f)}));
    }
    const auto s = log->suggestions();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_DOUBLE_EQ(s[0].frequency, 156'650'000.0);
    EXPECT_DOUBLE_EQ(s[1].frequency, 156'300'000.0);
    EXPECT_EQ(log->suggestions(1).size(), 1u);
}

TEST_F(Log, NamingStationsFromRds) {
    SweepReport r = report(t0, 10);
    r.stations = {
        {98'200'000, 20},
        {99'000'000, 20}
    };
    log->record(r);
    ASSERT_TRUE(log->save());
    log->nameStation(98'250'000, QStringLiteral("Radio One"));
    EXPECT_EQ(log->stations().at(98'200'000).name, QStringLiteral("Radio One"));
    EXPECT_EQ(log->stations().at(98'200'000).snrDB, 20) << "naming changes only the name";
    EXPECT_EQ(log->stations().at(98'200'000).lastHeard, t0);
    EXPECT_TRUE(log->hasUnsavedChanges());
    ASSERT_TRUE(log->save());
    log->nameStation(98'250'000, QStringLiteral("Radio One"));
    EXPECT_FALSE(log->hasUnsavedChanges());
    EXPECT_EQ(log->stations().size(), 2u);
}

// A name heard where the log has no station within 60 kHz (the user listened before any scan)
// is the log's to keep: the station is taken in on the broadcast band's channel nearest the
// tuned frequency, now, where a later sweep finds it. Its SNR is the scanner's measure, which
// listening does not take: none until a sweep gives it one.
TEST_F(Log, NamedStationsNotYetLoggedAreTakenIn) {
    log->nameStation(104'900'000, QStringLiteral("SKYLARK"));  // an empty log
    ASSERT_EQ(log->stations().size(), 1u);
    EXPECT_EQ(log->stations().at(104'900'000),
              (ActivityStation{104'900'000, std::nullopt, t0, QStringLiteral("SKYLARK")}));
    EXPECT_TRUE(log->hasUnsavedChanges());

    struct Row {
        const char* name;
        double tunedHz;
        double keyHz;
    };
    const Row rows[] = {
        {"tuned off the channel",          105'620'000, 105'600'000},
        {"sixty kilohertz from a station", 104'960'000, 105'000'000},
        {"outside the broadcast band",     87'612'500,  87'612'500 },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        log->nameStation(row.tunedHz, QString::fromLatin1(row.name));
        ASSERT_EQ(log->stations().count(row.keyHz), 1u);
        EXPECT_EQ(log->stations().at(row.keyHz).name, QString::fromLatin1(row.name));
    }
    EXPECT_EQ(log->stations().size(), 4u);
    EXPECT_EQ(log->stations().at(104'900'000).name, QStringLiteral("SKYLARK"));

    // A sweep that hears the station later finds it under its key, name and all.
    SweepReport r = report(addSeconds(t0, 60), 10, {}, {QStringLiteral("fm")});
    r.stations = {
        {105'600'000, 24}
    };
    log->record(r);
    EXPECT_EQ(log->stations().size(), 4u);
    EXPECT_EQ(log->stations().at(105'600'000).name, QStringLiteral("tuned off the channel"));
    EXPECT_EQ(log->stations().at(105'600'000).snrDB, 24.0f) << "the sweep's measure, unmixed";
    EXPECT_FALSE(log->stations().at(104'900'000).snrDB.has_value());

    // Kept without an SNR through the file.
    ASSERT_TRUE(log->save());
    reopen();
    EXPECT_FALSE(log->stations().at(104'900'000).snrDB.has_value());
    EXPECT_EQ(log->stations().at(105'600'000).snrDB, 24.0f);
}

TEST_F(Log, EditsSaveAtOnce) {
    log->record(report(t0, 10, {heard(kMarine16)}));
    const auto lastSweep = log->lastSweep();
    log->forget(kMarine16);
    EXPECT_FALSE(log->hasUnsavedChanges());
    EXPECT_TRUE(log->channels().empty());
    EXPECT_TRUE(log->transmitters().all().empty());
    log->record(report(addSeconds(t0, 100), 10, {heard(kMarine16)}));
    log->clear();
    EXPECT_TRUE(log->bands().empty());
    EXPECT_EQ(log->lastSweep(), addSeconds(t0, 100));
    EXPECT_NE(log->lastSweep(), lastSweep);
}

TEST_F(Log, WatchedChannelsRaiseAlertsOnNewTransmissions) {
    log->setAlert(true, kMarine16);  // not logged yet: nothing
    EXPECT_EQ(permissionRequests, 0);
    EXPECT_FALSE(QFile::exists(path));

    log->record(report(t0, 2, {heard(kMarine16)}));  // first hearing: new channels are unwatched
    EXPECT_TRUE(posts.empty());
    log->setAlert(true, kMarine16);
    log->setAlert(true, kMarine16);  // again: asks and saves again
    EXPECT_EQ(permissionRequests, 2);

    log->record(report(addSeconds(t0, 6), 2, {heard(kMarine16)}));  // continues
    EXPECT_TRUE(posts.empty());
    EXPECT_FALSE(log->lastAlert().has_value());

    log->record(report(addSeconds(t0, 60), 2, {heard(kMarine16)}));  // a new one
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].title, QStringLiteral("156.8000 MHz is on air"));
    EXPECT_EQ(posts[0].body, QStringLiteral("Marine \u00B7 Voice FM. Click to listen."));
    EXPECT_DOUBLE_EQ(posts[0].frequency, kMarine16);
    ASSERT_TRUE(log->lastAlert().has_value());
    EXPECT_EQ(log->lastAlert()->count, 2);
    EXPECT_EQ(log->lastAlert()->lastHeard, addSeconds(t0, 6));  // the previous hearing

    log->setAlert(false, kMarine16);
    EXPECT_EQ(permissionRequests, 2);
}

TEST_F(Log, UnknownBandIsNamedChannel) {
    log->record(report(t0, 2, {heard(145'500'000, "nowhere")}));
    log->setAlert(true, 145'500'000);
    log->record(report(addSeconds(t0, 60), 2, {heard(145'500'000, "nowhere")}));
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0].title, QStringLiteral("145.5000 MHz is on air"));
    EXPECT_EQ(posts[0].body, QStringLiteral("Channel \u00B7 Voice FM. Click to listen."));
}

TEST_F(Log, ClickOpensTheChannelOnlyWhenSomeoneListens) {
    log->record(report(t0, 2, {heard(kMarine16)}));
    ASSERT_TRUE(notifier->onOpen);
    notifier->onOpen(kMarine16);  // no handler yet: nothing happens

    std::vector<double> opened;
    log->onOpenChannel = [&](const ChannelActivity& c) { opened.push_back(c.frequency); };
    notifier->onOpen(kMarine16);
    notifier->onOpen(kMarine16 + 25'000);  // not logged
    log->forget(kMarine16);
    notifier->onOpen(kMarine16);  // forgotten since the alert
    EXPECT_EQ(opened, std::vector<double>{kMarine16});
}

TEST(ActivityLogPath, EnvironmentVariableWins) {
    testsupport::ScopedEnv env("SONDRELIX_ACTIVITY_FILE", "relative/here.json");
    EXPECT_EQ(ActivityLog::defaultPath(), QStringLiteral("relative/here.json"));
}

// SPDX-License-Identifier: MIT
#include "core/share/spectrum_export.h"

#include <gtest/gtest.h>

#include "core/scanner/transmitter.h"
#include "share_fixtures.h"

using sharetest::week;

namespace {

// Checks how an activity log kept in local week hours becomes the summary that is shared, and how
// that summary is written as CSV. Most tests fill a sharetest::Log by hand, pass its source() to
// SpectrumExport::summary() with the user's choices, a fixed time and a zone, and compare the
// result with numbers worked out beforehand. The rules at stake are the move to UTC hours, the
// rounding, the thresholds below which channels and transmitters are held back, and the removal of
// excluded bands from the totals as well as from the lists.
const QString kAll = QStringLiteral("*");
const QString kMarine = QStringLiteral("marine");
const QString kAir = QStringLiteral("air");
const QString kFm = QStringLiteral("fm");

// The result is dereferenced unchecked, so the text must be a form that fromIso8601 accepts: whole
// seconds and a closing Z.
Timestamp at(const char* iso) {
    return *fromIso8601(iso);
}

const Timestamp kNow = at("2026-03-02T10:00:00Z");

// The fields are filled by position and several are strings, so a change of their order in
// ShareChoices would still compile and put the grid or the contributor in the wrong place.
ShareChoices choices(std::set<QString> excluded = {}) {
    return ShareChoices{std::move(excluded), QStringLiteral("0f8fad5b-d9cb-469f-a165-70867728950e"),
                        QStringLiteral("JF96fc"), QString()};
}

// The calls come before the samples and both are 64-bit counts, so swapped arguments compile. Both
// matter: 3 calls with 4 samples are enough to be sent, while 2 calls or 3 samples are not.
Transmitter transmitter(double channel, const char* tag, double offsetHz, std::int64_t calls,
                        std::int64_t samples) {
    Transmitter t;
    t.id = QUuid::createUuid();
    t.channel = channel;
    t.presetID = kMarine;
    t.mode = DemodMode::nfm;
    t.tag = QString::fromLatin1(tag);
    t.offsetHz = offsetHz;
    t.levelDB = 17.5;
    t.levelVar = 1;  // steady: fixed once there are 6 samples
    t.samples = samples;
    t.transmissions = calls;
    // The fractions tell the order of rounding apart: 10.4 + 20.2 = 30.6 is sent as 31, whereas
    // rounding the two slots first would give 30.
    t.onAir = week({
        {3, 10.4},
        {4, 20.2}
    });
    t.firstHeard = t.lastHeard = kNow;
    t.days = {QStringLiteral("2026-02-27"), QStringLiteral("2026-03-01")};
    return t;
}

// The book is filled through its JSON form, so a transmitter field reaches the tests only if
// toJson and fromJson both carry it.
TransmitterBook bookOf(const std::vector<Transmitter>& all) {
    nlohmann::json j{
        {"all", nlohmann::json::array()}
    };
    for (const auto& t : all) {
        j["all"].push_back(toJson(t));
    }
    return TransmitterBook::fromJson(j);
}

// Returns the first band with this id, or nullptr if there is none. The pointer looks into the
// summary's own vector, so it must not outlive the summary.
const SpectrumSummary::Band* bandOf(const SpectrumSummary& s, const QString& id) {
    for (const auto& b : s.bands) {
        if (b.id == id) {
            return &b;
        }
    }
    return nullptr;
}

// The zone's offset at `now` decides the move of every slot, whatever daylight saving did during
// the week; half hours round away from zero.
TEST(SpectrumExport, WeekHoursMoveToUtcByTheRoundedOffset) {
    struct Row {
        const char* name;
        const char* zone;
        const char* now;
        int offset;
        int slot0Lands;  // where local Monday 00:00 lands
    };
    // A local slot lands on slot - offset, modulo 168. At UTC+2 slot 0 becomes -2, which is 166;
    // at UTC-5 it becomes 5. St John's is at -3:30 in January and -2:30 in July, which round to -4
    // and -3, so the same zone moves the week differently with the date of the export.
    const Row rows[] = {
        {"UTC",                  "UTC",                 "2026-03-02T10:00:00Z", 0,  0  },
        {"UTC+2",                "Africa/Johannesburg", "2026-03-02T10:00:00Z", 2,  166},
        {"UTC-5",                "America/Bogota",      "2026-03-02T10:00:00Z", -5, 5  },
        {"UTC+5:30",             "Asia/Kolkata",        "2026-03-02T10:00:00Z", 6,  162},
        {"UTC+5:45",             "Asia/Kathmandu",      "2026-03-02T10:00:00Z", 6,  162},
        {"St John's in January", "America/St_Johns",    "2026-01-15T12:00:00Z", -4, 4  },
        {"St John's in July",    "America/St_Johns",    "2026-07-15T12:00:00Z", -3, 3  },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QTimeZone zone(row.zone);
        // Named zones come from the system's time zone database. Without it the zone is invalid
        // and the offsets below would mean nothing, so the test stops here.
        ASSERT_TRUE(zone.isValid()) << "tzdata missing";
        const Timestamp now = at(row.now);
        EXPECT_EQ(SpectrumExport::offsetHours(zone, now), row.offset);

        sharetest::Log log;
        // Different seconds in slots 0 and 2 show that the whole week moves together and in the
        // right direction, and the busy and on-air weeks must follow the observed one.
        log.band(kMarine,
                 week({
                     {0, 100},
                     {2, 7  }
        }),
                 week({{0, 40}}));
        log.channel(156.8e6, kMarine, 3,
                    week({
                        {0, 12}
        }),
                    now);
        const SpectrumSummary s = SpectrumExport::summary(log.source(), choices(), now, zone);
        const auto* marine = bandOf(s, kMarine);
        ASSERT_NE(marine, nullptr);
        EXPECT_EQ(marine->observedSeconds[row.slot0Lands], 100);
        EXPECT_EQ(marine->busySeconds[row.slot0Lands], 40);
        // Adding 168 before the remainder keeps the index from going negative: with offset 6, 2 -
        // 6 + 168 = 164.
        EXPECT_EQ(marine->observedSeconds[(2 - row.offset + 168) % 168], 7);
        EXPECT_EQ(s.channels.at(0).onAirSeconds[row.slot0Lands], 12);
    }
}

TEST(SpectrumExport, OffsetRounding) {
    struct Row {
        int offsetSeconds;
        int hours;
    };
    // A half hour goes away from zero on both sides, so 1800 s gives 1 and -1800 s gives -1, while
    // 1799 s still gives 0. These zones have fixed offsets, so the time passed along makes no
    // difference.
    const Row rows[] = {
        {0,      0  },
        {-12600, -4 }, // -3:30
        {34200,  10 }, // +9:30
        {19800,  6  }, // +5:30
        {20700,  6  }, // +5:45
        {-1800,  -1 },
        {1800,   1  },
        {1799,   0  },
        {50400,  14 },
        {-43200, -12},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.offsetSeconds);
        EXPECT_EQ(SpectrumExport::offsetHours(QTimeZone(row.offsetSeconds), kNow), row.hours);
    }
}

TEST(SpectrumExport, EachSlotIsRoundedBeforeItMoves) {
    struct Row {
        const char* name;
        std::vector<double> local;
        int offset;
        int entry;
        std::int64_t value;
    };
    // Slots 0 and 168 are a week apart and share an entry. Rounding them first gives 1 + 1 = 2;
    // adding them first would give 1.
    std::vector<double> long170(170, 0.0);
    long170[0] = 0.5;
    long170[168] = 0.5;  // lands on entry 0 as well: 1 + 1
    // An offset of 3 takes slot 1 to -2, which is 166, and -4 takes slot 166 to 170, which is 2.
    // NaN and negative seconds count as 0, and a short week is read as if zeros followed it.
    const Row rows[] = {
        {"half",           week({{10, 0.5}}),  0,  10,  1},
        {"just below",     week({{10, 0.49}}), 0,  10,  0},
        {"two and a half", week({{10, 2.5}}),  0,  10,  3},
        {"not a number",   week({{10, NAN}}),  0,  10,  0},
        {"negative",       week({{10, -5}}),   0,  10,  0},
        {"wraps back",     week({{1, 9}}),     3,  166, 9},
        {"wraps forward",  week({{166, 9}}),   -4, 2,   9},
        {"longer input",   long170,            0,  0,   2},
        {"shorter input",  {4.0, 5.0},         1,  0,   5},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto utc = SpectrumExport::toUtcWeek(row.local, row.offset);
        // The entries are indexed without a bounds check below, so a wrong length has to end the
        // test first.
        ASSERT_EQ(utc.size(), 168u);
        EXPECT_EQ(utc[row.entry], row.value);
    }
}

// With no channel to date the period from, both of its ends fall back to the day of the build, and
// the CSV keeps its header line.
TEST(SpectrumExport, EmptyLogCarriesEveryKeyAndTheBuildDay) {
    sharetest::Log log;
    const SpectrumSummary s = SpectrumExport::summary(log.source(), choices(), kNow, QTimeZone(0));
    EXPECT_TRUE(s.bands.empty());
    EXPECT_TRUE(s.channels.empty());
    EXPECT_TRUE(s.stations.empty());
    EXPECT_FALSE(s.hasContent());
    EXPECT_EQ(s.period.scannedSeconds, 0);
    EXPECT_EQ(s.generated, QStringLiteral("2026-03-02"));
    EXPECT_EQ(s.period.from, s.generated);
    EXPECT_EQ(s.period.to, s.generated);
    EXPECT_EQ(SpectrumExport::csv(s), QStringLiteral("contributor,grid,band,frequency_hz,mode,"
                                                     "utc_hour_of_week,observed_s,on_air_s\n"));
}

TEST(SpectrumExport, BuildsTheRecordFromTheLogAndTheChoices) {
    sharetest::Log log;
    log.band(kAll,
             week({
                 {3, 3600.4},
                 {4, 1800  }
    }),
             week({{3, 600}}));
    log.band(kMarine,
             week({
                 {3, 3600.4},
                 {4, 1800  }
    }),
             week({{3, 600}}));
    log.band(kFm,
             week({
                 {4, 1800}
    }),
             week());
    log.channel(156.8e6, kMarine, 3,
                week({
                    {3, 30}
    }),
                at("2026-02-20T23:30:00Z"));
    // Entered after 156.8 MHz but expected before it, since channels come out by rising frequency.
    log.channel(156.65e6, kMarine, 5,
                week({
                    {4, 8}
    }),
                at("2026-02-25T08:00:00Z"));
    log.channel(156.3e6, kMarine, 2,
                week({
                    {3, 3}
    }),
                at("2026-01-01T00:00:00Z"));  // too few
    // Half values test both roundings: 94,499,999.5 Hz becomes 94,500,000 and 14.5 dB becomes 15,
    // while -2.5 dB below goes away from zero to -3.
    log.stations[94'499'999.5] = ActivityStation{94'499'999.5, 14.5f, kNow, {}};
    log.stations[88'100'000] = ActivityStation{88'100'000, -2.5f, kNow, {}};
    // Named while listening, never measured by a sweep: not a station the scanner observed.
    log.stations[104'900'000] =
        ActivityStation{104'900'000, std::nullopt, kNow, QStringLiteral("SKYLARK")};
    log.transmitters = bookOf({
        transmitter(156.8e6, "B", 74.9, 3, 6), transmitter(156.8e6, "A", -25, 4, 4),
        transmitter(156.8e6, "C", 75, 3, 3),     // not established: too few samples
        transmitter(156.65e6, "A", 24.9, 2, 9),  // not established: too few calls
    });

    ShareChoices c = choices();
    c.antenna = QStringLiteral("  ");  // blanks are sent as typed
    const SpectrumSummary s = SpectrumExport::summary(log.source(), c, kNow, QTimeZone(0));

    EXPECT_EQ(s.schema, QStringLiteral("sondrelix.spectrum-summary/1"));
    EXPECT_EQ(s.contributor, c.contributor);
    EXPECT_EQ(s.grid, QStringLiteral("JF96fc"));
    EXPECT_EQ(s.app, QStringLiteral("Sondrelix dev"));
    EXPECT_EQ(s.receiver.antenna, QStringLiteral("  "));
    EXPECT_EQ(s.period.from, QStringLiteral("2026-02-20"));  // the 2-call channel is not sent
    EXPECT_EQ(s.period.to, QStringLiteral("2026-03-02"));
    // 3600.4 + 1800 s, rounded. Marine and FM were swept within the same hours as "*", so their
    // seconds are not added on top.
    EXPECT_EQ(s.period.scannedSeconds, 5400);

    ASSERT_EQ(s.bands.size(), 3u);
    EXPECT_EQ(s.bands[0].id, kAll);  // "*" sorts first
    EXPECT_EQ(s.bands[1].id, kFm);
    EXPECT_EQ(s.bands[2].id, kMarine);
    EXPECT_EQ(s.bands[2].observedSeconds[3], 3600);

    ASSERT_EQ(s.channels.size(), 2u);
    EXPECT_EQ(s.channels[0].frequencyHz, 156'650'000);
    // The channel has enough calls of its own to be sent, although its one transmitter has too few
    // to be listed with it.
    EXPECT_TRUE(s.channels[0].transmitters.empty());
    const auto& ch16 = s.channels[1];
    EXPECT_EQ(ch16.frequencyHz, 156'800'000);
    EXPECT_EQ(ch16.band, kMarine);
    EXPECT_EQ(ch16.mode, QStringLiteral("NFM"));
    EXPECT_EQ(ch16.transmissions, 3);
    // In order: offset in steps of 50 Hz, level (17.5 dB rounds to 18), kind, calls, seconds on
    // air and number of days heard. The spread in level is the same for both, so the kind differs
    // by the samples alone: 4 are too few to tell, 6 are enough.
    const std::vector<SpectrumSummary::Transmitter> expected{
        {-50, 18, QStringLiteral("unknown"), 4, 31, 2}, // tag A first; 4 samples: unknown kind
        {50,  18, QStringLiteral("fixed"),   3, 31, 2},
    };
    EXPECT_EQ(ch16.transmitters, expected);

    const std::vector<SpectrumSummary::Station> stations{
        {88'100'000, -3},
        {94'500'000, 15}
    };
    EXPECT_EQ(s.stations, stations);
}

TEST(SpectrumExport, TransmitterOffsetsRoundToFifty) {
    // The offset is divided by 50 and rounded with halves away from zero: 74.9 / 50 = 1.498 gives
    // 50, 75 / 50 = 1.5 gives 100, and -25 / 50 = -0.5 gives -50.
    const std::pair<double, std::int64_t> rows[] = {
        {74.9,  50 },
        {75,    100},
        {24.9,  0  },
        {-25,   -50},
        {-74.9, -50},
        {0,     0  }
    };
    for (auto [offset, expected] : rows) {
        SCOPED_TRACE(offset);
        sharetest::Log log;
        log.band(kMarine,
                 week({
                     {0, 10}
        }),
                 week());
        // The channel has no time on air at all and is still sent: its 3 calls decide that, not
        // its seconds.
        log.channel(156.8e6, kMarine, 3, week(), kNow);
        log.transmitters = bookOf({transmitter(156.8e6, "A", offset, 3, 4)});
        const auto s = SpectrumExport::summary(log.source(), choices(), kNow, QTimeZone(0));
        ASSERT_EQ(s.channels.at(0).transmitters.size(), 1u);
        EXPECT_EQ(s.channels[0].transmitters[0].offsetHz, expected);
    }
}

TEST(SpectrumExport, UtcDaysNotLocalDays) {
    sharetest::Log log;
    // 23:30 UTC on the 1st is already the 2nd in Johannesburg; the summary keeps UTC days.
    const Timestamp late = at("2026-03-01T23:30:00Z");
    // The same instant serves as the first hearing and as the time of the build, so both the
    // period and the build day would read 2026-03-02 if local days were used.
    log.channel(156.8e6, kMarine, 3, week(), late);
    log.band(kMarine,
             week({
                 {0, 1}
    }),
             week());
    const auto s =
        SpectrumExport::summary(log.source(), choices(), late, QTimeZone("Africa/Johannesburg"));
    EXPECT_EQ(s.generated, QStringLiteral("2026-03-01"));
    EXPECT_EQ(s.period.from, QStringLiteral("2026-03-01"));
}

// An excluded band that was busy in hours when nothing else was swept must leave no trace: the
// summary equals the one of a log that never held that band.
TEST(SpectrumExport, ExcludedBandLeavesNoTrace) {
    sharetest::Log with;
    // Marine swept in hours 10 and 11; air alone in hour 30 (busy), and with marine in hour 10.
    with.band(kMarine,
              week({
                  {10, 600},
                  {11, 300}
    }),
              week({{10, 120}}));
    with.band(kAir,
              week({
                  {10, 600},
                  {30, 900}
    }),
              week({{10, 600}, {30, 900}}));
    // In hour 10 air was busy for 600 s and marine for 120 s, and "*" holds the larger figure.
    // Once air is excluded, "*" must come down to marine's 120 s there, or the 600 would give away
    // that another band was busy. Hour 30, swept for air alone, must go to zero altogether.
    with.band(kAll,
              week({
                  {10, 600},
                  {11, 300},
                  {30, 900}
    }),
              week({{10, 600}, {30, 900}}));
    with.channel(156.8e6, kMarine, 4,
                 week({
                     {10, 60}
    }),
                 at("2026-02-26T09:00:00Z"));
    // First heard before the marine channel, so the start of the period would show if an excluded
    // channel still counted towards it.
    with.channel(121.5e6, kAir, 9,
                 week({
                     {30, 400}
    }),
                 at("2026-02-01T09:00:00Z"));
    with.stations[94.5e6] = ActivityStation{94.5e6, 20.f, kNow, {}};

    sharetest::Log without;
    without.band(kMarine,
                 week({
                     {10, 600},
                     {11, 300}
    }),
                 week({{10, 120}}));
    without.band(kAll,
                 week({
                     {10, 600},
                     {11, 300}
    }),
                 week({{10, 120}}));
    without.channel(156.8e6, kMarine, 4,
                    week({
                        {10, 60}
    }),
                    at("2026-02-26T09:00:00Z"));
    without.stations[94.5e6] = ActivityStation{94.5e6, 20.f, kNow, {}};

    const auto zone = QTimeZone(3600);
    // Both summaries get the same choices, so a difference between them can come only from what
    // the air band left in the log.
    const auto excluded = SpectrumExport::summary(with.source(), choices({kAir}), kNow, zone);
    EXPECT_EQ(excluded, SpectrumExport::summary(without.source(), choices({kAir}), kNow, zone));

    const auto* all = bandOf(excluded, kAll);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->observedSeconds[29], 0);  // local hour 30 at UTC+1
    EXPECT_EQ(all->busySeconds[29], 0);
    // Marine's 600 + 300 s; the 900 s of the hour swept for air alone are gone.
    EXPECT_EQ(excluded.period.scannedSeconds, 900);
    EXPECT_EQ(excluded.period.from, QStringLiteral("2026-02-26"));
    // The quotes here and the commas below match the band id as a whole value, not the same
    // letters inside a longer word.
    EXPECT_FALSE(SpectrumExport::json(excluded).contains("\"air\""));
    EXPECT_FALSE(SpectrumExport::csv(excluded).contains(QStringLiteral(",air,")));
}

TEST(SpectrumExport, ExclusionRules) {
    sharetest::Log log;
    log.band(kMarine,
             week({
                 {10, 600}
    }),
             week());
    log.band(kFm,
             week({
                 {10, 600}
    }),
             week());
    log.band(kAll,
             week({
                 {10, 600}
    }),
             week());
    log.channel(156.8e6, kMarine, 4, week(), kNow);
    log.stations[94.5e6] = ActivityStation{94.5e6, 20.f, kNow, {}};
    const auto zone = QTimeZone(0);

    // Excluding FM drops its band and the stations with it.
    const auto noFm = SpectrumExport::summary(log.source(), choices({kFm}), kNow, zone);
    EXPECT_TRUE(noFm.stations.empty());
    EXPECT_EQ(bandOf(noFm, kFm), nullptr);
    EXPECT_NE(bandOf(noFm, kAll), nullptr);

    // Excluding "*" itself drops only that entry.
    const auto noAll = SpectrumExport::summary(log.source(), choices({kAll}), kNow, zone);
    EXPECT_EQ(bandOf(noAll, kAll), nullptr);
    EXPECT_EQ(noAll.bands.size(), 2u);

    // Every band excluded: nothing at all is left to send.
    const auto none = SpectrumExport::summary(log.source(), choices({kFm, kMarine}), kNow, zone);
    // "*" was not excluded, but no remaining band was swept in its hours, so it goes too and the
    // period shrinks to the build day.
    EXPECT_FALSE(none.hasContent());
    EXPECT_TRUE(none.stations.empty());
    EXPECT_EQ(none.period.scannedSeconds, 0);
    EXPECT_EQ(none.period.from, none.generated);
}

TEST(SpectrumExport, CsvOfASmallLog) {
    sharetest::Log log;
    log.band(kAll,
             week({
                 {0, 60 },
                 {1, 120},
                 {5, 30 }
    }),
             week());
    log.band(kMarine,
             week({
                 {0, 60 },
                 {1, 120},
                 {5, 30 }
    }),
             week());
    log.band(kAir,
             week({
                 {1, 90}
    }),
             week());
    // At UTC+1 the local hours 0, 1 and 5 become 167, 0 and 4, and rows follow the UTC hour, so
    // Monday's first local hour comes last. This channel gets a row for each of the three hours
    // marine was watched, with 0 s on air where it was silent. The air channel gets one row with
    // its own band's 90 s, not the 120 s of "*", which has no rows itself.
    log.channel(156.8e6, kMarine, 3,
                week({
                    {1, 20}
    }),
                kNow);
    log.channel(121.5e6, kAir, 7,
                week({
                    {1, 15}
    }),
                kNow, DemodMode::am);
    log.channel(156.3e6, kMarine, 1,
                week({
                    {0, 5}
    }),
                kNow);  // not busy enough to be sent

    ShareChoices c = choices();
    c.sharedGrid = QStringLiteral("JF96");
    const auto s = SpectrumExport::summary(log.source(), c, kNow, QTimeZone(3600));
    EXPECT_EQ(SpectrumExport::csv(s),
              QStringLiteral("contributor,grid,band,frequency_hz,mode,utc_hour_of_week,"
                             "observed_s,on_air_s\n"
                             "0f8fad5b-d9cb-469f-a165-70867728950e,JF96,air,121500000,AM,0,90,15\n"
                             "0f8fad5b-d9cb-469f-a165-70867728950e,JF96,marine,156800000,NFM,0,"
                             "120,20\n"
                             "0f8fad5b-d9cb-469f-a165-70867728950e,JF96,marine,156800000,NFM,4,"
                             "30,0\n"
                             "0f8fad5b-d9cb-469f-a165-70867728950e,JF96,marine,156800000,NFM,167,"
                             "60,0\n"));
}

TEST(SpectrumExport, CsvRowsFollowTheBandsWatchedHours) {
    // Filled by hand instead of by summary(), to give csv() a band listed twice and a channel
    // without a band.
    SpectrumSummary s;
    s.contributor = QStringLiteral("c");
    std::vector<std::int64_t> watched(168, 0);
    // Hours 0, 4, 8 and so on up to 156. The channel is heard in the first three of these 40,
    // which leaves 37 rows ending in 0; hour 1 is not among them.
    for (int h = 0; h < 40; ++h) {
        watched[h * 4] = 100;
    }
    std::vector<std::int64_t> heard(168, 0);
    heard[0] = heard[4] = heard[8] = 5;
    heard[1] = 7;  // heard in an hour its band was not watched: no row
    // Taking the second entry would give a row for all 168 hours instead of 40.
    s.bands = {
        {kMarine,                        watched, watched},
        { kMarine, std::vector<std::int64_t>(168,      1), watched}, // a second "marine": ignored
    };
    s.channels = {
        {1, kMarine, QStringLiteral("NFM"), 3, heard, {}},
        {2, kAir,    QStringLiteral("AM"),  3, heard, {}}, // its band is not in the summary
    };
    // The text ends with a line break, which would otherwise count as one more, empty line.
    const QStringList lines = SpectrumExport::csv(s).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 41);  // the header and one row per watched hour
    int silent = 0;
    for (const QString& line : lines) {
        silent += line.endsWith(QStringLiteral(",0")) ? 1 : 0;
    }
    EXPECT_EQ(silent, 37);
}

// The builder reads a real log the same way as the plain maps.
TEST(SpectrumExport, ReadsTheActivityLog) {
    sharetest::app();
    sharetest::Log plain;
    plain.band(kMarine,
               week({
                   {3, 600}
    }),
               week({{3, 60}}));
    plain.band(kAll,
               week({
                   {3, 600}
    }),
               week({{3, 60}}));
    plain.channel(156.8e6, kMarine, 5,
                  week({
                      {3, 30}
    }),
                  at("2026-02-27T10:00:00Z"));
    plain.stations[94.5e6] = ActivityStation{94.5e6, 20.f, kNow, {}};
    plain.transmitters = bookOf({transmitter(156.8e6, "A", 120, 4, 7)});
    // Writes the maps to a temporary activity.json and opens it as an ActivityLog, so the
    // comparison also covers storing and loading. The log lives inside this object, which must
    // stay in scope while it is read.
    const sharetest::ActivityLogFile file(plain);

    const auto fromLog = SpectrumExport::summary(file.log(), choices(), kNow, QTimeZone(0));
    EXPECT_EQ(fromLog, SpectrumExport::summary(plain.source(), choices(), kNow, QTimeZone(0)));
    // Two empty summaries would be equal as well, so the sizes prove that the channel, its
    // transmitter and the station came through the file.
    ASSERT_EQ(fromLog.channels.size(), 1u);
    EXPECT_EQ(fromLog.channels[0].transmitters.size(), 1u);
    EXPECT_EQ(fromLog.stations.size(), 1u);
}

}  // namespace

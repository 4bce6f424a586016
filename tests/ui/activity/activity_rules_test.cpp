// SPDX-License-Identifier: MIT
#include "ui/activity/activity_rules.h"

#include <gtest/gtest.h>

#include "core/scanner/week_hour.h"

namespace {

// Checks the rules that decide what the activity screen lists and says: which channels appear and
// in what order, what the chosen scope is, which transmissions and stations belong to the last
// day, and how subtitle, captions and row texts are worded. Small logs are built in memory and
// handed to free functions, with this fixed moment as the clock, so the results do not depend on
// when the tests run. Channel logs are maps keyed by frequency in Hz, and their ascending order is
// what ties fall back on. Many rows sit just on either side of a limit, so moving a limit by a
// second shows up.
const Timestamp kNow = *fromIso8601("2026-03-10T12:00:00Z");

// All the time on air goes into one slot of the week, so the channel's total is exactly onAir; the
// other slots are filled with zeros to keep the full length. Transmissions are left empty, so a
// test of the timeline has to add its own, and count is not derived from them.
ChannelActivity channel(double f, const char* preset, qint64 count, double onAir,
                        double heardAgo = 600, bool alert = false) {
    ChannelActivity c;
    c.frequency = f;
    c.presetID = QString::fromLatin1(preset);
    c.count = count;
    c.onAir.assign(WeekHour::kCount, 0.0);
    c.onAir[10] = onAir;
    c.lastHeard = addSeconds(kNow, -heardAgo);
    c.alert = alert;
    return c;
}

// Comparing these vectors checks membership and order at once, and a failure prints plain MHz
// values instead of pointers.
std::vector<double> frequencies(const std::vector<const ChannelActivity*>& list) {
    std::vector<double> out;
    for (const auto* c : list) {
        out.push_back(c->frequency / 1e6);
    }
    return out;
}

// Tenths of an hour from six minutes on; below that the subtitle never says nothing is logged
// while something is.
TEST(ActivitySubtitle, TenthsOfAnHourFromSixMinutes) {
    // Six minutes are exactly 0.1 hours. 330 seconds are 0.092 hours and would round to 0.1, yet
    // must still read as under it, so the limit applies to the seconds and not to the rounded
    // figure. "Nothing logged yet" needs both no time and no channel: either a single second or a
    // channel alone is enough to rule it out.
    const struct {
        double seconds;
        bool anyChannel;
        const char* text;
    } rows[] = {
        {0,    false, "Nothing logged yet"                },
        {NAN,  false, "Nothing logged yet"                },
        {0,    true,  "Under 0.1 hours of scanning logged"},
        {1,    false, "Under 0.1 hours of scanning logged"},
        {330,  true,  "Under 0.1 hours of scanning logged"},
        {359,  true,  "Under 0.1 hours of scanning logged"},
        {360,  false, "0.1 hours of scanning logged"      },
        {360,  true,  "0.1 hours of scanning logged"      },
        {3600, true,  "1.0 hours of scanning logged"      },
        {5400, true,  "1.5 hours of scanning logged"      },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.seconds << " s, channels " << r.anyChannel);
        EXPECT_EQ(activitySubtitle(r.seconds, r.anyChannel), QString::fromLatin1(r.text));
    }
}

TEST(ActivitySort, RawValuesRoundTrip) {
    // Collects the raw values in the order of allSorts(), so the comparison below fixes both the
    // spelling and the order. The round trip alone would still pass if a name were changed in both
    // directions at once.
    QStringList raw;
    for (ActivitySort s : allSorts()) {
        raw << sortRawValue(s);
        EXPECT_EQ(sortFromRawValue(sortRawValue(s)), s);
    }
    EXPECT_EQ(raw, (QStringList{QStringLiteral("Busiest"), QStringLiteral("Latest"),
                                QStringLiteral("Watched"), QStringLiteral("Frequency")}));
    // The lookup is case-sensitive, and an unknown name gives nullopt instead of some default
    // sort.
    EXPECT_EQ(sortFromRawValue(QStringLiteral("busiest")), std::nullopt);
}

// GoogleTest builds a new fixture object for each test, so every test starts with an empty log.
class ListRules : public ::testing::Test {
protected:
    std::map<double, ChannelActivity> log;
    // std::move is only a cast here: the key is still read from an intact c, because the pair
    // builds its key before its value. emplace keeps the first entry for a frequency, so adding
    // the same one twice would silently lose the second.
    void add(ChannelActivity c) { log.emplace(c.frequency, std::move(c)); }
};

TEST_F(ListRules, ListsRepeatedOrWatchedChannelsOfTheBand) {
    add(channel(118.1e6, "air", 1, 50));                // once, not watched: out
    add(channel(118.2e6, "air", 1, 10, 600, true));     // once but watched
    add(channel(118.3e6, "air", 2, 20));                // twice
    add(channel(156.8e6, "marine", 5, 30, 600, true));  // other band
    // Two transmissions or a watch are enough to be listed, and the band filter applies on top of
    // that. 118.1 fails both conditions and is missing from either result.
    EXPECT_EQ(frequencies(listedChannels(log, std::nullopt, ActivitySort::frequency)),
              (std::vector<double>{118.2, 118.3, 156.8}));
    EXPECT_EQ(frequencies(listedChannels(log, QStringLiteral("air"), ActivitySort::frequency)),
              (std::vector<double>{118.2, 118.3}));
}

TEST_F(ListRules, TheFourSorts) {
    // All four have a count of 3, so all are listed and only the sort key differs. Busiest goes by
    // time on air (3600, 3600, 600, 10) and latest by the shortest time since heard (5, 50, 100,
    // 500). Watched puts 118.2 first and leaves the rest in busiest order. 118.1 and 118.4 tie on
    // 3600 and must keep their map order, which a sort that is not stable does not promise.
    add(channel(118.1e6, "air", 3, 3600, 500));
    add(channel(118.2e6, "air", 3, 10, 100, true));
    add(channel(118.3e6, "air", 3, 600, 50));
    add(channel(118.4e6, "air", 3, 3600, 5));  // ties with 118.1 on air: map order kept
    const struct {
        ActivitySort sort;
        std::vector<double> order;
    } rows[] = {
        {ActivitySort::busiest,   {118.1, 118.4, 118.3, 118.2}},
        {ActivitySort::latest,    {118.4, 118.3, 118.2, 118.1}},
        {ActivitySort::watched,   {118.2, 118.1, 118.4, 118.3}},
        {ActivitySort::frequency, {118.1, 118.2, 118.3, 118.4}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(sortRawValue(r.sort).toStdString());
        EXPECT_EQ(frequencies(listedChannels(log, std::nullopt, r.sort)), r.order);
    }
}

TEST_F(ListRules, ScopeFollowsSelectionThenBand) {
    add(channel(118.1e6, "air", 3, 10));
    const auto* sel = selectedChannel(log, 118.1e6);
    ASSERT_NE(sel, nullptr);
    // The frequency has to match exactly: 1 Hz beside a logged channel selects nothing.
    EXPECT_EQ(selectedChannel(log, 118.1e6 + 1), nullptr);
    EXPECT_EQ(selectedChannel(log, std::nullopt), nullptr);

    // A selected channel wins over the band passed with it: title and colour come from the channel
    // and its own preset, not from "marine".
    const auto ch = activityScope(sel, QStringLiteral("marine"));
    EXPECT_EQ(ch.kind, ActivityScope::Kind::channel);
    EXPECT_EQ(ch.title, QStringLiteral("118.1000 MHz"));
    EXPECT_EQ(ch.colourBand, QStringLiteral("air"));
    const auto band = activityScope(nullptr, QStringLiteral("marine"));
    EXPECT_EQ(band.title, QStringLiteral("Marine"));
    EXPECT_EQ(band.colourBand, QStringLiteral("marine"));
    // A band that is not known falls back to the title for all bands.
    EXPECT_EQ(activityScope(nullptr, QStringLiteral("nope")).title, QStringLiteral("All bands"));
    const auto all = activityScope(nullptr, std::nullopt);
    EXPECT_EQ(all.title, QStringLiteral("All bands"));
    EXPECT_EQ(all.colourBand, std::nullopt);
}

TEST(PatternsSentence, BusiestHourTypicalDayAndCoverage) {
    WeekProfile p(168);
    // 30 covered hours; the week peak 0.37 at Tue 14:00 (38), the typical-day peak at 14.
    for (int i = 30; i < 60; ++i) {
        p[i] = 0.01;
    }
    // Index 38 is 24 + 14, Tuesday 14:00. It also lifts 14:00 above every other hour of the
    // typical day, so both halves of the sentence name the same hour.
    p[38] = 0.37;
    const QString head = QStringLiteral(
        "Busiest on Tue 14:00 (on air 37% of the time), and around 14:00 on a "
        "typical day.");
    EXPECT_EQ(patternsSentence(p), head);

    WeekProfile few(168);
    few[38] = 0.37;
    // Hours 38 to 42 are the five that hold a value. That is few enough for the note on coverage,
    // which the 30 hours above did not get.
    few[39] = few[40] = few[41] = few[42] = 0.1;
    EXPECT_EQ(patternsSentence(few),
              head
                  + QStringLiteral(" Only 5 of the week's 168 hours have been scanned, so this "
                                   "will sharpen with time."));

    WeekProfile quiet(168);
    // Two hours were scanned and both were quiet. That is neither an empty profile nor one with a
    // busiest hour, so it gets a sentence of its own.
    quiet[3] = quiet[4] = 0.0;
    EXPECT_EQ(patternsSentence(quiet),
              QStringLiteral("Nothing has transmitted in the hours scanned so far."));

    // Ties go to the earliest week hour and the earliest hour of the day.
    WeekProfile ties(168, 0.0);
    ties[24 + 9] = 0.2;  // Tue 09:00
    // The two hours tie in the week and again in the typical day, but the winners differ: Tuesday
    // 09:00 is index 33 and comes before Wednesday 07:00 at 55, while 07 comes before 09 within a
    // day.
    ties[48 + 7] = 0.2;  // Wed 07:00
    EXPECT_TRUE(patternsSentence(ties).startsWith(QStringLiteral("Busiest on Tue 09:00")));
    EXPECT_TRUE(patternsSentence(ties).contains(QStringLiteral("around 07:00")));
}

TEST(Timeline, TransmissionsOfTheScopeEndingInTheLastDay) {
    std::map<double, ChannelActivity> log;
    auto a = channel(118.1e6, "air", 1, 0);
    // Only the end decides: the first ended one second more than a day ago and is out, while the
    // second started 30 hours ago but ended 23 hours ago and is in. Its full seven hours reach the
    // caption below, although six of them lie before the last day.
    a.transmissions = {
        {addSeconds(kNow, -90000),     addSeconds(kNow, -86401),     10        }, // ended too early
        {addSeconds(kNow, -30 * 3600), addSeconds(kNow, -23 * 3600), 7 * 3600.0},
        {addSeconds(kNow, -100),       addSeconds(kNow, -70),        30        }
    };
    auto m = channel(156.8e6, "marine", 4, 0);
    m.transmissions = {
        {addSeconds(kNow, -10), addSeconds(kNow, -9.5), 0.5}
    };
    log.emplace(a.frequency, a);
    log.emplace(m.frequency, m);

    // With no channel and no band, all channels contribute: two from the airband channel and one
    // from the marine one.
    EXPECT_EQ(timelineTransmissions(log, nullptr, std::nullopt, kNow).size(), 3u);
    // A channel heard once is still drawn for its band although the list leaves it out.
    const auto air = timelineTransmissions(log, nullptr, QStringLiteral("air"), kNow);
    ASSERT_EQ(air.size(), 2u);
    EXPECT_EQ(air[0], a.transmissions[1]);
    // The selected marine channel overrides the band "air", so its single transmission is the
    // whole result.
    EXPECT_EQ(timelineTransmissions(log, &log.at(156.8e6), QStringLiteral("air"), kNow).size(), 1u);

    // Counted whole.
    EXPECT_EQ(last24Caption(air), QStringLiteral("2 transmissions · 7:00:30 on air"));
}

// The caption adds the time each transmission was on the air, as a channel's row counts it: the
// pauses joined into a transmission are not on the air, and one heard in a single quick sweep
// counts that sweep, as on its row.
TEST(Timeline, CaptionCountsTheTimeOnTheAir) {
    // The offsets run forward from kNow, and the time on air is given apart from the span, so a
    // row can describe a call that was silent for part of its length.
    const auto t = [](double from, double to, double onAir) {
        return Transmission{addSeconds(kNow, from), addSeconds(kNow, to), onAir};
    };
    struct Row {
        const char* name;
        std::vector<Transmission> transmissions;
        const char* caption;
    };
    // The call with pauses spans 60 seconds but counts 21. Calls that overlap on two channels are
    // added, not merged: 30 + 95 = 125 seconds, or 2:05. In the last row the sum is rounded, not
    // its parts: 0.5 + 1.5 + 20 is 22, while rounding each up first would give 23. A lone half
    // second shows as 0:01, not as nothing.
    const Row rows[] = {
        {"nothing",                 {},                              "nothing heard"                 },
        {"heard in a single sweep", {t(0, 0, 0.5)},                  "1 transmission · 0:01 on air" },
        {"a call with pauses",      {t(0, 60, 21)},                  "1 transmission · 0:21 on air" },
        {"two calls",               {t(0, 30, 30), t(100, 195, 95)}, "2 transmissions · 2:05 on air"},
        {"two channels at once",    {t(0, 30, 30), t(0, 95, 95)},    "2 transmissions · 2:05 on air"},
        {"quick sweeps",
         {t(0, 0, 0.5), t(10, 11, 1.5), t(20, 40, 20)},
         "3 transmissions · 0:22 on air"                                                            },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(last24Caption(row.transmissions), QString::fromUtf8(row.caption));
    }
}

// Broadcast stations have no transmissions: a broadcast band's card and list say how many were
// heard rather than that nothing was.
TEST(Timeline, StationsOfTheScope) {
    // Makes a map entry whose key is the station's own frequency, last heard the given number of
    // seconds before kNow.
    const auto station = [](double f, double heardAgo) {
        return std::pair{
            f, ActivityStation{f, 30, addSeconds(kNow, -heardAgo), std::nullopt}
        };
    };
    // The third station was heard one second more than a day ago, so the counts below are 2 and
    // not 3.
    const std::map<double, ActivityStation> stations{station(98.2e6, 10), station(104.9e6, 3600),
                                                     station(88.1e6, 86401)};
    const auto fm = QStringLiteral("fm");
    auto a = channel(118.1e6, "air", 2, 30);
    struct Row {
        const char* name;
        const ChannelActivity* selected;
        std::optional<QString> band;
        int stations;
    };
    // Stations count for their own band and for all bands. A selected channel gives 0 even with no
    // band set, which would otherwise mean all of them.
    const Row rows[] = {
        {"the broadcast band",   nullptr, fm,                    2},
        {"all bands",            nullptr, std::nullopt,          2},
        {"another band",         nullptr, QStringLiteral("air"), 0},
        {"a channel is no band", &a,      std::nullopt,          0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(stationsHeardInLastDay(stations, row.selected, row.band, kNow), row.stations);
    }
    // The second argument is the number of stations heard; it replaces "nothing heard" only when
    // it is above zero.
    EXPECT_EQ(last24Caption({}, 2), QStringLiteral("2 stations heard"));
    EXPECT_EQ(last24Caption({}, 1), QStringLiteral("1 station heard"));
    EXPECT_EQ(last24Caption({}, 0), QStringLiteral("nothing heard"));
    EXPECT_EQ(emptyChannelListText(7).title, QStringLiteral("7 stations heard"));
    EXPECT_EQ(emptyChannelListText(0).title, QStringLiteral("No channels yet"));
}

// A broadcast band's timeline draws when its stations were heard, so that it is not empty beside
// "7 stations heard" and a full heat-map cell; all bands and a channel draw the calls alone.
TEST(Timeline, StretchesOfABroadcastBandsStations) {
    // Here the time on air is simply the length of the stretch, unlike the helper of the caption
    // test, which takes it separately.
    const auto t = [](double from, double to) {
        return Transmission{addSeconds(kNow, from), addSeconds(kNow, to), to - from};
    };
    std::map<QString, BandActivity> bands;
    BandActivity fm{QStringLiteral("fm"), std::vector<double>(168, 0.0),
                    std::vector<double>(168, 0.0)};
    // As with transmissions, the end decides: the first ended 86401 seconds ago and is out. The
    // second began before the last day but ended within it, and it is expected back whole, not cut
    // at the limit.
    fm.stationsOnAir = {t(-90000, -86401), t(-87000, -80000), t(-600, -30)};
    // The map gets a copy, so fm stays usable for the expected stretches in the rows below.
    bands.emplace(fm.presetID, fm);
    BandActivity all{QStringLiteral("*"), std::vector<double>(168, 0.0),
                     std::vector<double>(168, 0.0)};
    bands.emplace(all.presetID, all);
    auto a = channel(118.1e6, "air", 2, 30);
    struct Row {
        const char* name;
        const ChannelActivity* selected;
        std::optional<QString> band;
        std::vector<Transmission> drawn;
    };
    // The entry "*" is in the map, yet all bands draw no stretches. "air" and "am" have no entry
    // at all, and the lookup must answer with an empty list. A selected channel suppresses the
    // stretches even when the band is "fm".
    const Row rows[] = {
        {"the broadcast band",
         nullptr,                       QStringLiteral("fm"),
         {fm.stationsOnAir[1], fm.stationsOnAir[2]}              },
        {"all bands",          nullptr, std::nullopt,          {}},
        {"another band",       nullptr, QStringLiteral("air"), {}},
        {"a band not logged",  nullptr, QStringLiteral("am"),  {}},
        {"a channel",          &a,      QStringLiteral("fm"),  {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(timelineStationStretches(bands, row.selected, row.band, kNow), row.drawn);
    }
}

TEST(ActivityChannelRow, Texts) {
    auto fm = channel(104.9e6, "fm", 1, 75);
    // The preset sets the number of decimals: one for "fm", four for "air". The unknown preset
    // further down gets four as well, although its frequency is the same 104.9 MHz.
    EXPECT_EQ(channelFrequencyText(fm), QStringLiteral("104.9 MHz"));
    EXPECT_EQ(channelTotalsText(fm), QStringLiteral("1 transmission · 1:15 on air"));
    auto air = channel(118.1e6, "air", 2, 3725);
    EXPECT_EQ(channelFrequencyText(air), QStringLiteral("118.1000 MHz"));
    // 3725 seconds are 1 hour, 2 minutes and 5 seconds; the hours appear only when there are some,
    // as the 1:15 above shows.
    EXPECT_EQ(channelTotalsText(air), QStringLiteral("2 transmissions · 1:02:05 on air"));
    EXPECT_EQ(channelFrequencyText(channel(104.9e6, "mystery", 1, 0)),
              QStringLiteral("104.9000 MHz"));

    EXPECT_TRUE(heardWithinOnAir(addSeconds(kNow, -5.9), kNow));
    // Six seconds is the first age that no longer counts as on air. The row's text changes at the
    // same point, so the two cannot disagree: 5.9 seconds reads "on air" and 6 reads "6 s ago".
    EXPECT_FALSE(heardWithinOnAir(addSeconds(kNow, -6), kNow));
    EXPECT_EQ(lastHeardText(addSeconds(kNow, -5.9), kNow), QStringLiteral("on air"));
    EXPECT_EQ(lastHeardText(addSeconds(kNow, -6), kNow), QStringLiteral("6 s ago"));
    EXPECT_EQ(lastHeardText(addSeconds(kNow, -300), kNow), QStringLiteral("5 min ago"));
    EXPECT_EQ(bellTooltip(true), QStringLiteral("Watching: you'll be told when it comes on air"));
    EXPECT_EQ(alertMenuTitle(true), QStringLiteral("Stop watching"));
    EXPECT_EQ(alertMenuTitle(false), QStringLiteral("Alert me when it's on air"));
}

TEST(ActivityColumns, SideBySideFrom736) {
    EXPECT_FALSE(splitIsSideBySide(kActivityColumns, 735));
    EXPECT_TRUE(splitIsSideBySide(kActivityColumns, 736));
    // The trailing column has 380 at the narrowest side-by-side width. It does not grow in
    // proportion, which would make it over 1000 at a width of 2000, but stands at 500 there.
    EXPECT_DOUBLE_EQ(splitSideBySideWidths(kActivityColumns, 736).trailing, 380);
    EXPECT_DOUBLE_EQ(splitSideBySideWidths(kActivityColumns, 2000).trailing, 500);
}

}  // namespace

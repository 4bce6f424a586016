// SPDX-License-Identifier: MIT
#include <cmath>

#include <gtest/gtest.h>

#include "core/radio/presets.h"
#include "ui/shell/alert_rules.h"
#include "ui/shell/menu_rules.h"
#include "ui/shell/sidebar_rules.h"

namespace {

// Checks the wording and small rules behind the window's sidebar, menus and alert banner by
// calling them directly, with no window built. The small builders make channels, logs, signals and
// station answers with only the fields a case needs, leaving the others at their defaults. Most
// tests loop over a table of inputs and expected text, under a trace that shows up in a failure.
// The banner timeline test is the one that carries state from step to step: it replays a row's
// events second by second against one timeline object.
ChannelActivity channel(double hz, std::int64_t count, bool alert = false) {
    ChannelActivity c;
    c.frequency = hz;
    c.count = count;
    c.alert = alert;
    return c;
}

// Keys the log by each channel's own frequency, so key and value can't disagree. Two channels
// given with the same frequency end up as one entry, the later replacing the earlier; rows that
// need several channels therefore use distinct ones such as 1e8 and 2e8.
std::map<double, ChannelActivity> log(std::initializer_list<ChannelActivity> list) {
    std::map<double, ChannelActivity> channels;
    for (const ChannelActivity& c : list) {
        channels[c.frequency] = c;
    }
    return channels;
}

// The hit count is 3 either way, so bandwidth alone separates the two cases: 12,500 for a signal
// the scanner row should count, 1,000 for one it should not. Interference is a separate flag,
// which lets a row pair a confirmed signal with one that is confirmed but still left out.
ActiveSignal signal(bool confirmed, bool interference) {
    ActiveSignal s;
    s.bandwidth = confirmed ? 12'500 : 1'000;
    s.hits = 3;
    s.isInterference = interference;
    return s;
}

TEST(SidebarText, CountsAndPlurals) {
    // The text is worked out while the table is being built, before the loop starts. The trace
    // therefore names a row whose comparison fails, but not one whose call breaks down.
    struct Row {
        const char* name;
        QString text;
        const char* expected;
    };
    // clang-format 14 crashes on this table's nested braces.
    // clang-format off
    const Row rows[] = {
        {"near: fresh log", SidebarText::nearYou({}, 0), "What's on air here"},
        {"near: one channel heard twice", SidebarText::nearYou(log({channel(1e8, 2), channel(2e8, 1)}), 0),
         "1 thing to listen to"},
        {"near: channels plus stations", SidebarText::nearYou(log({channel(1e8, 5)}), 2),
         "3 things to listen to"},
        {"activity: none", SidebarText::activity(log({channel(1e8, 1)})), "Busiest times"},
        {"activity: one tracked", SidebarText::activity(log({channel(1e8, 2)})), "1 channel tracked"},
        {"activity: one watched", SidebarText::activity(log({channel(1e8, 9, true), channel(2e8, 4)})),
         "Watching 1 channel"},
        {"activity: three watched",
         SidebarText::activity(log({channel(1e8, 1, true), channel(2e8, 1, true), channel(3e8, 1, true)})),
         "Watching 3 channels"},
        {"transmitters: none", SidebarText::transmitters(0), "Who's who on each channel"},
        {"transmitters: one", SidebarText::transmitters(1), "1 regular"},
        {"transmitters: two", SidebarText::transmitters(2), "2 regulars"},
        {"recordings: zero", SidebarText::recordings(false, 0), "0 saved"},
        {"recordings: one", SidebarText::recordings(false, 1), "1 saved"},
        {"recordings: recording", SidebarText::recordings(true, 7), "Recording now"},
        {"map: off", SidebarText::spectrumMap(false, QStringLiteral("JF96")), "Contribute anonymously"},
        {"map: sharing as typed", SidebarText::spectrumMap(true, QStringLiteral("jf96fc")),
         "Sharing \u00B7 jf96fc"},
        {"scanner: idle", SidebarText::scanner(Activity::idle, {signal(true, false)}), "Find what's on air"},
        {"scanner: running, nothing confirmed", SidebarText::scanner(Activity::scanning, {signal(false, false)}),
         "0 signals \u00B7 running"},
        {"scanner: interference left out",
         SidebarText::scanner(Activity::scanning, {signal(true, false), signal(true, true)}),
         "1 signal \u00B7 running"},
        {"aircraft: idle", SidebarText::aircraft(Activity::idle, 3), "Live map from 1090 MHz"},
        {"aircraft: tracking", SidebarText::aircraft(Activity::tracking, 3), "3 in range \u00B7 live"},
        {"listen: wide FM idle", SidebarText::listen(Activity::idle, 98.5e6, DemodMode::wfm),
         "98.5 MHz \u00B7 Wide FM"},
        {"listen: AM playing", SidebarText::listen(Activity::listening, 118.1e6, DemodMode::am),
         "118.1000 MHz \u00B7 playing"},
        {"listen: replaying", SidebarText::listen(Activity::replaying, 98.5e6, DemodMode::wfm),
         "Playing a recording"},
        {"listen: scanning shows the mode", SidebarText::listen(Activity::scanning, 145.5e6, DemodMode::nfm),
         "145.5000 MHz \u00B7 Voice FM"},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The expected strings hold a middle dot outside ASCII, so they are decoded as UTF-8; a
        // Latin-1 reading would turn the dot into two characters.
        EXPECT_EQ(row.text, QString::fromUtf8(row.expected));
    }
}

TEST(SidebarText, BookmarksAndBands) {
    Bookmark inBand{QUuid::createUuid(), QStringLiteral("Local"), 98.5e6, DemodMode::wfm, 180e3};
    // A bookmark shows four decimals even for wide FM, so 98.5e6 reads "98.5000 MHz" here, while
    // the idle listen row in the table above shortens the same frequency to "98.5 MHz".
    EXPECT_EQ(SidebarText::bookmark(inBand), QStringLiteral("98.5000 MHz \u00B7 Wide FM"));
    // The expected symbol is read from the preset table, so changing a band's symbol there doesn't
    // break this line. 98.5 MHz must stay inside a preset, because the lookup's result is
    // dereferenced.
    EXPECT_EQ(SidebarText::bookmarkSymbol(98.5e6), Presets::preset(98.5e6)->symbol);
    // 5 kHz gets the star instead of a band's symbol.
    EXPECT_EQ(SidebarText::bookmarkSymbol(5e3), QStringLiteral("star.fill"));
    EXPECT_EQ(SidebarText::bandsHelp(true), QStringLiteral("Hide the band list"));
    EXPECT_EQ(SidebarText::bandsHelp(false), QStringLiteral("Show the bands you can tune to"));
}

// Builds a station's live answer from its activity word, one on-air entry per flag, and optionally
// the names of those using it. Only the live flag of an entry is set, which is enough for
// counting.
StationLive liveAs(const char* activity, std::initializer_list<bool> onAir = {},
                   std::optional<QStringList> listeners = std::nullopt) {
    StationLive live;
    live.activity = QString::fromLatin1(activity);
    for (bool on : onAir) {
        StationLive::OnAir entry;
        entry.live = on;
        live.onAir.push_back(entry);
    }
    // Tests whether a list was given, not whether it has names: an empty list still creates the
    // remote part, while no list leaves it unset. The station rows need both forms, and expect the
    // same text from them.
    if (listeners) {
        live.remote = StationLive::Remote{*listeners};
    }
    return live;
}

// A station row's subtitle: the first rule that applies wins, so listening from here beats the
// station's own state, and a live answer counts only while the station answers.
TEST(SidebarText, StationRows) {
    using Listening = SidebarText::StationListening;
    // Two of the three entries are live, so the expected count of 2 shows that entries no longer
    // live are skipped.
    const StationLive scanning = liveAs("scanning", {true, false, true});
    const StationLive quiet = liveAs("fm-names", {false});
    const StationLive lentNamed =
        liveAs("remote", {}, QStringList{QStringLiteral("Ana"), QStringLiteral("Ben")});
    const StationLive lentEmpty = liveAs("remote", {}, QStringList{});
    const StationLive lentNoPart = liveAs("remote");
    // Has a live signal too, yet its row expects "Recording a call": the on-air count must not
    // replace the text of a recording station.
    const StationLive recording = liveAs("recording", {true});
    const StationLive aircraft = liveAs("aircraft");
    const StationLive noReceiver = liveAs("no-receiver");
    struct Row {
        const char* name;
        std::optional<Listening> listening;
        // Three states: empty before the first poll, false after a failed one, true once the
        // station has answered.
        std::optional<bool> reachable;
        // Points at one of the answers declared above, which must outlive the table; null means no
        // live answer has arrived.
        const StationLive* live;
        const char* expected;
    };
    // The order of rules shows where inputs compete. A failed poll with two live signals still
    // gives "Offline", and listening at 98.5 MHz with that same failed poll gives the listening
    // text. The rows that leave out the third listening value rely on its default meaning that
    // sound is coming through; only an explicit false gives "no sound".
    const Row rows[] = {
        {"never polled",          std::nullopt,                              std::nullopt, nullptr,     "Connecting\u2026"          },
        {"answered, no live yet", std::nullopt,                              true,         nullptr,     "Connecting\u2026"          },
        {"failed poll",           std::nullopt,                              false,        &scanning,   "Offline"                   },
        {"two live signals",      std::nullopt,                              true,         &scanning,   "2 on air now"              },
        {"nothing live",          std::nullopt,                              true,         &quiet,      "Scanning"                  },
        {"lent, named",           std::nullopt,                              true,         &lentNamed,  "In use by Ana"             },
        {"lent, empty list",      std::nullopt,                              true,         &lentEmpty,  "In use by another computer"},
        {"lent, no remote part",  std::nullopt,                              true,         &lentNoPart, "In use by another computer"},
        {"recording",             std::nullopt,                              true,         &recording,  "Recording a call"          },
        {"aircraft",              std::nullopt,                              true,         &aircraft,   "Watching aircraft"         },
        {"no receiver",           std::nullopt,                              true,         &noReceiver, "No receiver"               },
        {"listening, wide FM",    Listening{98.5e6, DemodMode::wfm},         false,        &scanning,
         "98.5 MHz \u00B7 listening"                                                                                                },
        {"listening, voice",      Listening{145.5e6, DemodMode::nfm},        std::nullopt, nullptr,
         "145.5000 MHz \u00B7 listening"                                                                                            },
        {"listening, no sound",   Listening{145.5e6, DemodMode::nfm, false}, true,         &scanning,
         "145.5000 MHz \u00B7 no sound"                                                                                             },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(SidebarText::station(row.listening, row.reachable, row.live),
                  QString::fromUtf8(row.expected));
    }
    // With nothing found the text is an invitation; otherwise it gives the number found.
    EXPECT_EQ(SidebarText::addStation(0), QStringLiteral("Listen from another radio"));
    EXPECT_EQ(SidebarText::addStation(2), QStringLiteral("2 found nearby"));
    EXPECT_EQ(SidebarText::removeStationItem(QStringLiteral("Roof")),
              QStringLiteral("Remove \u201CRoof\u201D\u2026"));
    EXPECT_EQ(SidebarText::removeStationTitle(QStringLiteral("Roof")),
              QStringLiteral("Remove Roof?"));
    // Without a station name the question falls back to "this station" and doesn't leave a gap
    // where the name would go.
    EXPECT_EQ(SidebarText::removeStationTitle(std::nullopt),
              QStringLiteral("Remove this station?"));
}

TEST(SidebarRowLive, FollowsTheActivity) {
    using Kind = Screen::Kind;
    struct Row {
        Kind kind;
        Activity activity;
        bool live;
    };
    // Replaying lights the listen row just as listening does. The home and activity rows stay
    // unlit even while the radio is listening or scanning.
    const Row rows[] = {
        {Kind::listen,   Activity::listening, true },
        {Kind::listen,   Activity::replaying, true },
        {Kind::listen,   Activity::scanning,  false},
        {Kind::scanner,  Activity::scanning,  true },
        {Kind::scanner,  Activity::listening, false},
        {Kind::aircraft, Activity::tracking,  true },
        {Kind::home,     Activity::listening, false},
        {Kind::activity, Activity::scanning,  false},
    };
    for (const Row& row : rows) {
        // The trace gives the screen only, so the three listen rows look alike in a failure; the
        // expected value and table order tell them apart.
        SCOPED_TRACE(Screen::of(row.kind).textForm().toStdString());
        EXPECT_EQ(sidebarRowLive(row.kind, row.activity), row.live);
    }
}

TEST(MenuText, TitlesFollowTheEngine) {
    struct Row {
        Activity activity;
        const char* listen;
        const char* scan;
    };
    // Replaying keeps the title "Listen", unlike the sidebar, where it counts as live for the
    // listen row. Only scanning changes the second title, so tracking aircraft still offers "Start
    // Scan".
    const Row rows[] = {
        {Activity::idle,      "Listen",         "Start Scan"},
        {Activity::listening, "Stop Listening", "Start Scan"},
        {Activity::replaying, "Listen",         "Start Scan"},
        {Activity::scanning,  "Listen",         "Pause Scan"},
        {Activity::tracking,  "Listen",         "Start Scan"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.listen);
        EXPECT_EQ(MenuText::listenItem(row.activity), QString::fromUtf8(row.listen));
        EXPECT_EQ(MenuText::scanItem(row.activity), QString::fromUtf8(row.scan));
    }
    EXPECT_EQ(MenuText::recordItem(true), QStringLiteral("Stop Recording"));
    EXPECT_EQ(MenuText::recordItem(false), QStringLiteral("Record"));
    // Three decimals are enough on a 25 kHz step: 7,100,000 is 284 steps and 104,900,000 is 4,196.
    // The frequency checked last, 156,812,500, is 6,272.5 steps and would lose its final digit.
    EXPECT_EQ(MenuText::bookmarkName(7'100'000), QStringLiteral("7.100 MHz"));
    EXPECT_EQ(MenuText::bookmarkName(104'900'000), QStringLiteral("104.900 MHz"));
    // A channel between two 25 kHz steps keeps its fourth decimal, as on every other screen.
    EXPECT_EQ(MenuText::bookmarkName(156'812'500), QStringLiteral("156.8125 MHz"));
}

// Events of the banner at whole seconds: an alert taken, or the hide scheduled by the alert taken
// at `scheduledAt` firing 8 s later.
TEST(AlertTimeline, EightSecondRule) {
    struct Event {
        int at;
        std::optional<double> alert;  // an alert for this frequency; none: a cleared alert
    };
    struct Row {
        const char* name;
        std::vector<Event> events;
        // Must be in ascending order and within the seconds replayed, because the loop walks it
        // with a single cursor; an entry out of order would hold back those after it, unchecked.
        std::vector<std::pair<int, std::optional<double>>> expected;  // (second, shown frequency)
    };
    const double f = 145.5e6;
    const double g = 118.1e6;
    // With another channel at 5 s, hides fall due at 8 s for the first and 13 s for the second.
    // The one at 8 s names a channel no longer shown and changes nothing, so the second stays its
    // full time. With the same channel at 5 s, the hide at 8 s does match, so the repeat doesn't
    // extend the banner, and the one at 13 s finds it already gone.
    const Row rows[] = {
        {"one alert",                      {{0, f}},         {{0, f}, {7, f}, {8, std::nullopt}}          },
        {"other channel at 5 s",           {{0, f}, {5, g}}, {{5, g}, {8, g}, {12, g}, {13, std::nullopt}}},
        {"same channel at 5 s",
         {{0, f}, {5, f}},
         {{5, f}, {7, f}, {8, std::nullopt}, {13, std::nullopt}}                                          },
        {"cleared alert keeps the banner",
         {{0, f}, {2, std::nullopt}},
         {{2, f}, {8, std::nullopt}}                                                                      },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        AlertTimeline timeline;
        // Pairs of due second and frequency, standing in for the timers a running program would
        // use. Entries stay after firing, since each matches one second only.
        std::vector<std::pair<int, double>> hides;
        std::size_t next = 0;
        // Within a second, due hides run first, then new alerts, then the checks, so an
        // expectation describes the state after everything in that second. The latest hide falls
        // at 5 + 8 = 13 s, well inside the range.
        for (int second = 0; second <= 20; ++second) {
            for (const auto& [at, frequency] : hides) {
                if (at == second) {
                    timeline.expire(frequency);
                }
            }
            for (const Event& e : row.events) {
                if (e.at != second) {
                    continue;
                }
                std::optional<ChannelActivity> alert;
                if (e.alert) {
                    alert = channel(*e.alert, 1, true);
                    // Integer division gives whole seconds, 8 for the present hide time; a
                    // fraction would be dropped. A cleared alert schedules nothing, so the banner
                    // goes with the hide already pending.
                    hides.emplace_back(second + AlertTimeline::kHideMs / 1000, *e.alert);
                }
                timeline.take(alert);
            }
            while (next < row.expected.size() && row.expected[next].first == second) {
                SCOPED_TRACE(second);
                const auto& shown = timeline.shown();
                // Stops the test on a mismatch, because the next check dereferences both values
                // and needs them present together.
                ASSERT_EQ(shown.has_value(), row.expected[next].second.has_value());
                if (shown) {
                    EXPECT_EQ(shown->frequency, *row.expected[next].second);
                }
                ++next;
            }
        }
    }
}

// The banner's spring: starts at rest, never overshoots, settles at 1; NaN and negative times
// read as the start.
TEST(AlertMotion, SpringWithoutOvershoot) {
    EXPECT_EQ(AlertMotion::spring(0.0), 0.0);
    EXPECT_EQ(AlertMotion::spring(-1.0), 0.0);
    EXPECT_EQ(AlertMotion::spring(std::nan("")), 0.0);
    EXPECT_EQ(AlertMotion::spring(AlertMotion::kSettleSeconds), 1.0);
    EXPECT_EQ(AlertMotion::spring(HUGE_VAL), 1.0);
    double previous = 0.0;
    // Samples strictly between start and settling time, where the value must rise at each step and
    // stay below 1. Reaching 1 early would fail as surely as passing it.
    for (double t = 0.01; t < AlertMotion::kSettleSeconds; t += 0.01) {
        const double x = AlertMotion::spring(t);
        EXPECT_GT(x, previous) << t;
        EXPECT_LT(x, 1.0) << t;
        previous = x;
    }
    // Holds the last sample before settling, so the jump to exactly 1 is under 0.002.
    EXPECT_GT(previous, 0.998);  // the last step to the resting place is invisible
    // Most of the way after the response time.
    EXPECT_GT(AlertMotion::spring(AlertMotion::kResponseSeconds), 0.98);
}

TEST(AlertText, HeadlineAndBand) {
    EXPECT_EQ(AlertText::headline(145.5e6), QStringLiteral("145.5000 MHz is on air"));
    EXPECT_EQ(AlertText::bandName(QStringLiteral("air")),
              Presets::byID(QStringLiteral("air"))->name);
    // An unknown band id gives empty text. Qt compares null and empty strings as equal, so either
    // passes.
    EXPECT_EQ(AlertText::bandName(QStringLiteral("nowhere")), QString());
}

}  // namespace

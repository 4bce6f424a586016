// SPDX-License-Identifier: MIT
#include "ui/home/home_rules.h"

#include <gtest/gtest.h>

#include "core/scanner/week_hour.h"

namespace {

// Checks the home screen's rules as plain functions, with no widget or application object behind
// them: which signals count as live, and the texts of the tally, the tiles and the cards. Inputs
// that need an age are dated back from one fixed instant, so freshness and "ago" texts come out
// the same on whatever day the tests run. The signal helper makes an input that liveNow accepts,
// and the tests alter copies of it to see them dropped. Where a rule has a limit, the values are
// chosen close to it on both sides.
const Timestamp kNow = *fromIso8601("2026-03-10T12:00:00Z");

// The defaults describe a signal liveNow keeps: three hits, a narrow AM voice channel, seen one
// second ago. A test changes just what it is about, so a new condition in liveNow must be met here
// too.
ActiveSignal signal(double mhz, float snr, double seenAgo = 1, const char* preset = "air") {
    ActiveSignal s;
    s.frequency = mhz * 1e6;
    s.presetID = QString::fromLatin1(preset);
    s.mode = DemodMode::am;
    s.bandwidth = 8000;
    s.hits = 3;
    s.recent.assign(3, true);
    s.snrDB = snr;
    s.lastSeen = addSeconds(kNow, -seenAgo);
    return s;
}

// Reduces a result to its frequencies in order, so one comparison checks both which signals were
// kept and how they were sorted.
std::vector<double> mhz(const std::vector<ActiveSignal>& list) {
    std::vector<double> out;
    for (const auto& s : list) {
        out.push_back(s.frequency / 1e6);
    }
    return out;
}

TEST(LiveNow, KeepsFreshConfirmedVoiceSignalsStrongestFirst) {
    // Strong enough at 40 dB to lead the list, so its absence from the result shows it was
    // filtered out: 20 kHz wide in narrow FM and present in all ten recent entries.
    auto digital = signal(446.1, 40);
    digital.bandwidth = 20000;
    digital.mode = DemodMode::nfm;
    digital.recent = std::vector<bool>(10, true);
    auto interference = signal(120.0, 40);
    interference.isInterference = true;
    auto weak = signal(121.0, 10);
    weak.hits = 1;  // heard once and under 18 dB: not confirmed
    const std::vector<ActiveSignal> all = {
        signal(118.1, 20, 3.9),
        signal(118.2, 30, 4.0),     // 4.0 s is too old
        signal(98.8, 50, 1, "fm"),  // FM stations have their own section
        digital,
        interference,
        weak,
        signal(118.3, 25),
        signal(118.4, 20)};
    // 118.3 leads with 25 dB; 118.1 and 118.4 tie at 20 dB and keep the order they came in. The
    // 3.9 s age of 118.1 is just inside the limit that drops 118.2.
    EXPECT_EQ(mhz(liveNow(all, true, kNow)), (std::vector<double>{118.3, 118.1, 118.4}));
    // The same fresh signals give nothing once the scanning flag is false.
    EXPECT_TRUE(liveNow(all, false, kNow).empty());
}

TEST(LiveNow, OfNineTheTopSixStably) {
    std::vector<ActiveSignal> all;
    // Two ties are built in: 30 dB at indexes 1 and 3, and 20 dB at 2 and 8. A sort that isn't
    // stable could swap 118.1 with 118.3, or 118.2 with 118.8.
    const float snrs[] = {10, 30, 20, 30, 25, 5, 40, 15, 20};
    for (int i = 0; i < 9; ++i) {
        all.push_back(signal(118 + i * 0.1, snrs[i]));
    }
    auto live = liveNow(all, true, kNow);
    // liveNow may return more than the cards shown, so the cut is made here. The minimum keeps
    // resize from padding a shorter list with default signals.
    live.resize(std::min<size_t>(live.size(), kLiveCards));
    const std::vector<double> expected = {118.6, 118.1, 118.3, 118.4, 118.2, 118.8};
    ASSERT_EQ(live.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        // The inputs are sums such as 118 + 3 * 0.1, which may differ from the literal in the last
        // bits, hence a tolerance.
        EXPECT_NEAR(live[i].frequency / 1e6, expected[i], 1e-9) << i;
    }
}

// Stations named while listening come before any scan: with nothing scanned the tally names no
// scan time.
TEST(HomeTally, CountsAndScanTime) {
    // The rows cover the order of the choices: with nothing found, scanning decides the text even
    // after 5000 s. Otherwise 1 s and 90 s both read "a minute", 2700 s reads in minutes, and from
    // 3600 s on it is hours with one decimal.
    const struct {
        qsizetype heard, stations;
        double seconds;
        bool scanning;
        const char* text;
    } rows[] = {
        {0,  0, 0,       true,  "Scanning…"                                      },
        {0,  0, 5000,    false, "Nothing found yet"                                },
        {1,  1, 90,      false, "1 channel · 1 FM station · a minute scanned"    },
        {1,  0, 1,       false, "1 channel · 0 FM stations · a minute scanned"   },
        {0,  2, 0,       false, "0 channels · 2 FM stations"                      },
        {0,  2, 45 * 60, false, "0 channels · 2 FM stations · 45 minutes scanned"},
        {12, 3, 5400,    false, "12 channels · 3 FM stations · 1.5 hours scanned"},
        {2,  2, 3600,    false, "2 channels · 2 FM stations · 1.0 hours scanned" },
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(homeTally(r.heard, r.stations, r.seconds, r.scanning), QString::fromUtf8(r.text));
    }
}

TEST(HomeHeader, CaptionAtSeventyTwoSeconds) {
    EXPECT_EQ(homeActionCaption(false, 71), QStringLiteral("Start scanning"));
    // 71 and 73 s stand on either side of the change of caption; a running scan reads "Pause scan"
    // even at 0 s.
    EXPECT_EQ(homeActionCaption(false, 73), QStringLiteral("Scan again"));
    EXPECT_EQ(homeActionCaption(true, 0), QStringLiteral("Pause scan"));
}

TEST(StationTile, PlayingWithinFiftyKilohertzInWideFM) {
    EXPECT_TRUE(stationPlaying(true, DemodMode::wfm, 98.8e6 + 49'999, 98.8e6));
    // The limit is exclusive: 49,999 Hz off still counts as this station, 50,000 Hz doesn't. The
    // next two lines break one other condition each, at a perfect frequency match.
    EXPECT_FALSE(stationPlaying(true, DemodMode::wfm, 98.8e6 + 50'000, 98.8e6));
    EXPECT_FALSE(stationPlaying(true, DemodMode::nfm, 98.8e6, 98.8e6));
    EXPECT_FALSE(stationPlaying(false, DemodMode::wfm, 98.8e6, 98.8e6));

    ActivityStation s;
    s.frequency = 104.9e6;
    s.snrDB = 31;
    EXPECT_EQ(stationTexts(s).title, QStringLiteral("104.9 FM"));
    EXPECT_EQ(stationTexts(s).detail, QStringLiteral("Signal 31 dB"));
    // A name takes over the title and moves the frequency to the detail, in place of the signal
    // level. Its angle brackets come back unchanged: stationTexts neither strips nor escapes them.
    s.name = QStringLiteral("<b>RADIO</b>");
    EXPECT_EQ(stationTexts(s).title, QStringLiteral("<b>RADIO</b>"));
    EXPECT_EQ(stationTexts(s).detail, QStringLiteral("104.9 MHz"));
}

// Home writes a frequency as every other screen does: a channel on the 6.25 kHz raster with all
// its digits.
TEST(HomeCards, FrequenciesReadAsOnEveryOtherScreen) {
    EXPECT_EQ(channelCardFrequency(446'031'250), QStringLiteral("446.03125"));
    EXPECT_EQ(channelCardFrequency(156'812'500), QStringLiteral("156.8125"));
    ActivityStation s;
    // 98.25 lies midway between two one-decimal values and reads as the lower one, both as a title
    // and as a detail.
    s.frequency = 98'250'000;
    s.snrDB = 20;
    EXPECT_EQ(stationTexts(s).title, QStringLiteral("98.2 FM"));
    s.name = QStringLiteral("RADIO");
    EXPECT_EQ(stationTexts(s).detail, QStringLiteral("98.2 MHz"));
}

TEST(SignalBars, LevelsAndSnrText) {
    // The bar counts fit quarters rounded up: 10 / 40 is 0.25 and lights one bar, 10.1 / 40 is
    // just above it and lights two. The text drops the fraction toward zero, so -2.5 reads "-2";
    // values that aren't finite light nothing and read as a dash.
    const struct {
        double snr;
        int bars;
        const char* text;
    } rows[] = {
        {31,       4, "31" },
        {10,       1, "10" },
        {10.1,     2, "10" },
        {0,        0, "0"  },
        {-2.5,     0, "-2" },
        {NAN,      0, "–"},
        {INFINITY, 0, "–"}
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.snr);
        EXPECT_EQ(litBars(r.snr / 40), r.bars);
        EXPECT_EQ(snrText(r.snr), QString::fromUtf8(r.text));
    }
    auto s = signal(118.1, 23.7f);
    EXPECT_EQ(liveCardDetail(s), QStringLiteral("Aircraft · AM · 23 dB"));
    // An unknown preset falls back to a general word, and a level that isn't a number drops its
    // unit along with its digits.
    s.presetID = QStringLiteral("mystery");
    s.snrDB = NAN;
    EXPECT_EQ(liveCardDetail(s), QStringLiteral("Signal · AM · –"));
}

TEST(ChannelCard, BusyTextPeakAndHistory) {
    EXPECT_EQ(busyText(std::nullopt, 20), QStringLiteral("Quiet so far"));
    EXPECT_EQ(busyText(std::make_pair(14, 0.0), 20), QStringLiteral("Quiet so far"));
    // With a real peak, a second argument of 5 gives no text and 6 names the hour. The "Quiet so
    // far" cases above come first, whatever that argument is.
    EXPECT_EQ(busyText(std::make_pair(14, 0.3), 5), QString());
    EXPECT_EQ(busyText(std::make_pair(9, 0.3), 6), QStringLiteral("Busiest around 09:00"));

    WeekProfile hourly(24);
    EXPECT_EQ(hourPeak(hourly), std::nullopt);
    // Hours 7 and 9 tie at 0.4 and the earlier one wins; three hours above zero make three
    // covered.
    hourly[7] = 0.4;
    hourly[9] = 0.4;
    hourly[3] = 0.1;
    EXPECT_EQ(hourPeak(hourly), std::make_pair(7, 0.4));
    EXPECT_EQ(hoursCovered(hourly), 3);

    ChannelActivity c;
    c.frequency = 118.1e6;
    c.count = 3;
    c.onAir.assign(WeekHour::kCount, 0.0);
    // 75 seconds in a single hour of the week read as 1:15, and a last sighting 300 s back as 5
    // min.
    c.onAir[0] = 75;
    c.lastHeard = addSeconds(kNow, -300);
    EXPECT_EQ(channelCardFrequency(c.frequency), QStringLiteral("118.1000"));
    EXPECT_EQ(channelCardHistory(c, kNow), QStringLiteral("Heard 3× · 1:15 on air · 5 min ago"));
    c.count = 1;
    EXPECT_TRUE(channelCardHistory(c, kNow).startsWith(QStringLiteral("Heard 1× · ")));
    EXPECT_EQ(channelCardBandName(QStringLiteral("mystery")), QStringLiteral("Channel"));
}

TEST(Starters, TheFourBandsInOrder) {
    QStringList ids;
    for (const auto* p : starterPresets()) {
        ids << p->id;
    }
    // Compared as a list, so a changed order fails as much as a missing band.
    EXPECT_EQ(ids, (QStringList{QStringLiteral("fm"), QStringLiteral("air"),
                                QStringLiteral("marine"), QStringLiteral("pmr")}));
}

}  // namespace

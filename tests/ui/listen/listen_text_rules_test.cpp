// SPDX-License-Identifier: MIT
#include "ui/listen/listen_text_rules.h"

#include <limits>

#include <QDir>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ui/listen/snapshot_rules.h"

using namespace listen_text;

// The border belongs to the upper side: one hertz below 10 MHz still gives the lower sideband, 10
// MHz itself the upper. The badge does not tell the two apart, and fine tuning shows its sign both
// ways.
TEST(ListenText, SidebandPicksLowerBelowTenMegahertz) {
    EXPECT_EQ(sidebandMode(9'999'999), DemodMode::lsb);
    EXPECT_EQ(sidebandMode(10'000'000), DemodMode::usb);
    EXPECT_EQ(modeBadgeName(DemodMode::lsb), QStringLiteral("Sideband"));
    EXPECT_EQ(modeBadgeName(DemodMode::wfm), QStringLiteral("Wide FM"));
    EXPECT_EQ(fineTuneLabel(-100), QStringLiteral("-100 Hz"));
    EXPECT_EQ(fineTuneLabel(10), QStringLiteral("+10 Hz"));
}

TEST(ListenText, RecordSizeNoteInWholeBytes) {
    struct Row {
        double rate;
        const char* shown;
        const char* n;
    };
    // The size counts 4 bytes per sample and decimal gigabytes: 2,400,000 * 4 * 60 = 576,000,000
    // bytes, or 0.576 GB. It has at most three decimals without closing zeros, hence "2.88", while
    // the width keeps one decimal, hence "12.0". A rate that is not a number counts as zero.
    const Row rows[] = {
        {2'400'000,                                "2.4",  "0.576"},
        {5'760'000,                                "5.8",  "1.382"},
        {7'680'000,                                "7.7",  "1.843"},
        {12'000'000,                               "12.0", "2.88" },
        {std::numeric_limits<double>::quiet_NaN(), "0.0",  "0"    }
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.rate);
        const QString note = recordSizeNote(row.rate);
        EXPECT_TRUE(note.contains(QStringLiteral("sees (") + QString::fromUtf8(row.shown)
                                  + QStringLiteral(" MHz wide)")))
            << note.toStdString();
        EXPECT_TRUE(note.endsWith(QStringLiteral("About ") + QString::fromUtf8(row.n)
                                  + QStringLiteral(" GB per minute.")))
            << note.toStdString();
    }
    // The clip count shows only when the first two flags are both set. Before recording an old
    // count of 3 is ignored, and with the second flag off the button just says "Recording".
    EXPECT_EQ(recordButtonText(false, true, 3), QStringLiteral("Record"));
    EXPECT_EQ(recordButtonText(true, true, 1), QStringLiteral("1 clip"));
    EXPECT_EQ(recordButtonText(true, true, 0), QStringLiteral("0 clips"));
    EXPECT_EQ(recordButtonText(true, false, 4), QStringLiteral("Recording"));
}

TEST(ListenText, NoiseWordAndToneValues) {
    struct Word {
        double v;
        const char* word;
    };
    // Each word starts at its lower limit: 0.35 is already "Medium" and 0.7 already "Strong". Zero
    // and anything below it are "Off", and the smallest amount above zero is "Light".
    const Word words[] = {
        {0,     "Off"   },
        {-1,    "Off"   },
        {0.01,  "Light" },
        {0.349, "Light" },
        {0.35,  "Medium"},
        {0.699, "Medium"},
        {0.7,   "Strong"},
        {1,     "Strong"}
    };
    for (const Word& w : words) {
        SCOPED_TRACE(w.v);
        EXPECT_EQ(noiseWord(w.v), QString::fromUtf8(w.word));
    }
    // Halves are rounded away from zero on both sides, and a value that is not a number becomes 0.
    EXPECT_EQ(toneRound(2.5), 3.0f);
    EXPECT_EQ(toneRound(-2.5), -3.0f);
    EXPECT_EQ(toneRound(std::numeric_limits<double>::quiet_NaN()), 0.0f);
    EXPECT_EQ(toneText(0), QStringLiteral("0 dB"));
    // Rounding -0.4 can give a negative zero, which must not be shown as "-0 dB".
    EXPECT_EQ(toneText(toneRound(-0.4)), QStringLiteral("0 dB"));
    EXPECT_EQ(toneText(3), QStringLiteral("+3 dB"));
    EXPECT_EQ(toneText(-4), QStringLiteral("-4 dB"));
}

TEST(ListenText, SignalLevelHysteresis) {
    struct Run {
        std::vector<float> snr;
        std::vector<int> levels;
    };
    // Going up takes a higher value than staying up. At level 2, 8.5 still holds and 8 drops to 1;
    // at level 1, 11.99 is not enough to rise, 3.5 holds and 3.49 drops to 0. A value that is not
    // a number leaves the level as it was.
    const Run runs[] = {
        {{0, 7, 13, 9, 8, 3},                          {0, 1, 2, 2, 1, 0}},
        {{20, 20},                                     {1, 2}            }, // one step per change
        {{7, 13, 8.5f, 11.99f},                        {1, 2, 2, 2}      },
        {{7, 3.5f, 11.99f, 3.49f},                     {1, 1, 1, 0}      },
        {{7, std::numeric_limits<float>::quiet_NaN()}, {1, 1}            },
    };
    for (const Run& run : runs) {
        // Each run starts from level 0 and feeds each result into the next call, since the outcome
        // depends on the level before.
        int level = 0;
        for (size_t i = 0; i < run.snr.size(); ++i) {
            SCOPED_TRACE(run.snr[i]);
            level = nextSignalLevel(level, run.snr[i]);
            EXPECT_EQ(level, run.levels[i]);
        }
    }
}

TEST(ListenText, ReceptionStatusOrder) {
    // The checks run from the most basic reason to the finest. Not listening wins over a frequency
    // out of reach, which wins over the signal level. The last flag matters only at level 0, where
    // it decides between a band waiting for talk and one without a signal.
    EXPECT_EQ(receptionStatus(false, false, 2, true).text, QStringLiteral("Not listening"));
    EXPECT_EQ(receptionStatus(true, false, 2, true).text,
              QStringLiteral("This receiver can't tune 250 to 420 MHz"));
    EXPECT_EQ(receptionStatus(true, true, 1, true).text, QStringLiteral("Weak signal"));
    EXPECT_EQ(receptionStatus(true, true, 2, true).text, QStringLiteral("Signal on this channel"));
    EXPECT_EQ(receptionStatus(true, true, 0, true).text,
              QStringLiteral("Quiet, waiting for someone to talk"));
    EXPECT_EQ(receptionStatus(true, true, 0, false).text,
              QStringLiteral("No signal on this channel right now"));
    // Without sound the reason comes before everything about the signal, but only while the
    // radio runs.
    const QString why = QStringLiteral("The audio output stopped working.");
    EXPECT_EQ(receptionStatus(false, true, 2, false, why).text, QStringLiteral("Not listening"));
    // The second argument is false here, so the sound's reason is shown to win over the tuning
    // message too, whatever the level.
    for (int level : {0, 2}) {
        const auto silent = receptionStatus(true, false, level, false, why);
        EXPECT_EQ(silent.text, why);
        EXPECT_EQ(silent.symbol, QStringLiteral("speaker.slash.fill"));
    }
}

namespace {
// Builds one scanner entry that counts as confirmed by default. The time is counted back from
// second 1000, so a test with another clock must set lastSeen itself. Mode and bandwidth are the
// same for each preset.
ActiveSignal signal(double mhz, const char* preset, int secondsAgo, float snr = 20, int hits = 3) {
    ActiveSignal s;
    s.frequency = mhz * 1e6;
    s.presetID = QString::fromUtf8(preset);
    s.mode = DemodMode::am;
    s.bandwidth = 8000;
    s.hits = hits;
    s.recent.assign(static_cast<std::size_t>(hits), true);
    s.snrDB = snr;
    s.lastSeen = Timestamp(std::chrono::seconds(1000 - secondsAgo));
    return s;
}
}  // namespace

TEST(ListenText, HelperListAndFMFallback) {
    std::vector<ActiveSignal> found;
    // Seven channels 25 kHz apart, heard 70, 60 and so on down to 10 s ago. The last one added is
    // the latest, so the list has to be turned round to come out right.
    for (int i = 0; i < 7; ++i) {
        found.push_back(signal(118.0 + i * 0.025, "air", 70 - i * 10));
    }
    found.push_back(signal(156.8, "marine", 0));
    ActiveSignal weak = signal(119.0, "air", 0, 10, 1);  // not confirmed
    found.push_back(weak);
    ActiveSignal noise = signal(119.1, "air", 0);
    noise.isInterference = true;
    found.push_back(noise);
    const auto recent = recentSignals(found, QStringLiteral("air"));
    // The marine channel, the one with a single hit and the interference are dropped, although
    // they were heard later than the seven that stay.
    ASSERT_EQ(recent.size(), 7u);
    EXPECT_DOUBLE_EQ(recent[0].frequency, (118.0 + 6 * 0.025) * 1e6);  // latest first

    const Timestamp now(std::chrono::seconds(1000));
    // The limit of 5 s is itself outside: 4.9 s ago is just now, 5 s ago is not.
    EXPECT_TRUE(seenJustNow(now - std::chrono::milliseconds(4900), now));
    EXPECT_FALSE(seenJustNow(now - std::chrono::seconds(5), now));
    EXPECT_EQ(pillTooltip(QStringLiteral("12 s ago"), 1),
              QStringLiteral("Last heard 12 s ago, 1 time"));

    // No FM station has been found yet, so the fixed frequency is used. Once there are some, the
    // strongest wins.
    EXPECT_DOUBLE_EQ(checkOnFMFrequency(found), 104'900'000.0);
    found.push_back(signal(98.5, "fm", 0, 30));
    found.push_back(signal(101.1, "fm", 0, 30));
    EXPECT_DOUBLE_EQ(checkOnFMFrequency(found), 98'500'000.0);  // the first of equals
}

// After a restart the scanner's table is empty, but the activity log still knows what the band
// had on the air this week: the helper offers those channels too, the scanner's own first.
TEST(ListenText, HelperListTakesTheLoggedChannelsOfTheWeek) {
    // The clock starts far enough from zero that a moment more than a week, or 604,800 s, ago is
    // still a positive time.
    const Timestamp now(std::chrono::seconds(1'000'000));
    const auto logged = [&](double hz, const char* preset, double agoS, std::int64_t count) {
        ChannelActivity c;
        c.frequency = hz;
        c.presetID = QString::fromUtf8(preset);
        c.mode = DemodMode::nfm;
        c.count = count;
        c.lastHeard = addSeconds(now, -agoS);
        return std::pair{hz, c};
    };
    // The map is sorted by frequency, so an answer ordered by time can't come from the map by
    // chance. The two entries one second apart mark the edge of the week: 604,800 s still counts,
    // 604,801 s does not.
    const std::map<double, ChannelActivity> log{
        logged(156'800'000, "marine", 600, 4),
        logged(156'650'000, "marine", 30, 9),        // the scanner holds it too
        logged(156'300'000, "marine", 604'801, 12),  // heard last more than a week ago
        logged(118'100'000, "air", 5, 2),            // another band
        logged(156'450'000, "marine", 604'800, 1),   // a week ago to the second
    };
    using List = std::vector<std::pair<double, std::int64_t>>;
    // Boils the answer down to frequency and times heard, so that order and counts are compared in
    // one go.
    const auto recent = [&](const std::vector<ActiveSignal>& found) {
        List out;
        for (const RecentChannel& c : recentChannels(found, log, QStringLiteral("marine"), now)) {
            out.emplace_back(c.frequency, c.times);
        }
        return out;
    };
    EXPECT_EQ(recent({
    }),
              (List{{156'650'000, 9}, {156'800'000, 4}, {156'450'000, 1}}))
        << "after a restart";

    ActiveSignal held = signal(156.65, "marine", 0, 20, 3);
    // The frequency is set again as a whole number, because 156.65 * 1e6 may miss the log's key by
    // a rounding error.
    held.frequency = 156'650'000;
    held.lastSeen = addSeconds(now, -20);
    // The scanner's count of 3 replaces the log's 9; the two are neither added up nor listed as
    // two channels.
    EXPECT_EQ(recent({
                  held
    }),
              (List{{156'650'000, 3}, {156'800'000, 4}, {156'450'000, 1}}))
        << "the scanner's entry stands for its channel";
    ActiveSignal older = held;
    // The scanner's time counts as well, even when the log's is newer. At 900 s ago the channel
    // falls behind the one heard 600 s ago, although the log has it at 30 s.
    older.lastSeen = addSeconds(now, -900);
    EXPECT_EQ(recent({
                  older
    }),
              (List{{156'800'000, 4}, {156'650'000, 3}, {156'450'000, 1}}))
        << "latest first";
    // A channel known only from the log brings its mode along, so the helper can tune to it
    // properly.
    EXPECT_EQ(recentChannels({}, log, QStringLiteral("marine"), now)[1].mode, DemodMode::nfm);
}

TEST(ListenText, QuickStartStations) {
    std::map<double, ActivityStation> stations;
    for (int i = 0; i < 8; ++i) {
        ActivityStation s;
        s.frequency = (88.1 + i) * 1e6;
        // The values come out as 0, 3, 6, 1, 4, 7, 2, 5: all different and out of step with the
        // frequency. Picking the first or last five stations would therefore not pass for the
        // strongest five.
        s.snrDB = static_cast<float>(i * 3 % 8);
        stations[s.frequency] = s;
    }
    const auto top = topStations(stations);
    ASSERT_EQ(top.size(), 5u);
    for (size_t i = 1; i < top.size(); ++i) {
        EXPECT_GE(top[i - 1].snrDB, top[i].snrDB);
    }
    EXPECT_EQ(top[0].snrDB, 7.0f);
    // The hint gives the frequency with four decimals, a bookmark with three. Outside the presets
    // a bookmark is named by its frequency alone, with no blank in front.
    EXPECT_EQ(quickStartText(104'900'000),
              QStringLiteral("Press Listen to tune in to 104.9000 MHz. Click the frequency to type "
                             "another, or scroll over a digit to tune it."));
    EXPECT_EQ(bookmarkName(QStringLiteral("Airband"), 118'100'000),
              QStringLiteral("Airband 118.100 MHz"));
    EXPECT_EQ(bookmarkName(std::nullopt, 118'100'000), QStringLiteral("118.100 MHz"));
}

TEST(SnapshotNames, TitleNeverShapesThePath) {
    const QDateTime when(QDate(2026, 5, 1), QTime(9, 30, 5));
    struct Row {
        const char* title;
        const char* stem;
    };
    // Only the slash is replaced, by a hyphen. Angle brackets and dots stay, because ".." without
    // slashes is just part of a name. The time is written with dots, as some file systems don't
    // accept colons.
    const Row rows[] = {
        {"RADIO 1",      "2026-05-01 09.30.05 RADIO 1"     },
        {"AC/DC FM",     "2026-05-01 09.30.05 AC-DC FM"    },
        {"<b>x</b>/../", "2026-05-01 09.30.05 <b>x<-b>-..-"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        const QString stem = snapshot_rules::fileStem(when, QString::fromUtf8(row.title));
        EXPECT_EQ(stem, QString::fromUtf8(row.stem));
        EXPECT_FALSE(stem.contains(QLatin1Char('/')));
    }
    // The folder is a fixed name below the pictures folder and takes nothing from the title.
    EXPECT_EQ(snapshot_rules::folder(QStringLiteral("/home/u/Pictures")),
              QStringLiteral("/home/u/Pictures/Sondrelix Snapshots"));
}

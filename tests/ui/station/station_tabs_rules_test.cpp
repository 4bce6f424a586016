// SPDX-License-Identifier: MIT
// The tabs' and sheets' rules: hour bars, log rows, alert symbols, recordings texts, pairing.
#include "ui/station/station_tabs_rules.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

// A bar's height is its share of the day's peak times 18, and its opacity runs from 0.35 to 1 with
// the same share. With a peak of 0.5, the figure 0.25 gives a share of 0.5, so a height of 9 and
// an opacity of 0.675. The 100 in slot 25 would flatten every bar if it counted towards the peak.
TEST(HourBars, ScalesToThePeakAndClampsBadFigures) {
    std::vector<std::optional<double>> profile(30, std::nullopt);  // extra slots ignored
    profile[3] = 0.5;
    profile[4] = 0.25;
    profile[5] = -2.0;          // negative: an unused hour
    profile[6] = std::nan("");  // no figure
    profile[25] = 100.0;        // beyond the day: not drawn, not the peak
    const auto bars = hourBars(profile);
    ASSERT_EQ(bars.size(), 24u);
    EXPECT_DOUBLE_EQ(bars[3].height, 18);
    EXPECT_DOUBLE_EQ(*bars[3].opacity, 1.0);
    EXPECT_DOUBLE_EQ(bars[4].height, 9);
    EXPECT_DOUBLE_EQ(*bars[4].opacity, 0.35 + 0.65 * 0.5);
    // A negative figure counts as zero: the bar keeps the minimum height of 2 and the lowest
    // opacity. A missing figure or a NaN has no opacity at all, which is how an hour without data
    // differs from a quiet one.
    EXPECT_DOUBLE_EQ(bars[5].height, 2);
    EXPECT_DOUBLE_EQ(*bars[5].opacity, 0.35);
    EXPECT_FALSE(bars[6].opacity);
    EXPECT_FALSE(bars[0].opacity);

    // All zeros: 24 teal bars at the floor; short profiles pad with empty hours.
    const auto zeros = hourBars(std::vector<std::optional<double>>(24, 0.0));
    // With a peak of zero there is nothing to divide by, so the shares must come out as zero and
    // not as NaN.
    for (const auto& bar : zeros) {
        EXPECT_DOUBLE_EQ(bar.height, 2);
        EXPECT_DOUBLE_EQ(*bar.opacity, 0.35);
    }
    const auto shortProfile = hourBars({1.0});
    EXPECT_TRUE(shortProfile[0].opacity);
    EXPECT_FALSE(shortProfile[23].opacity);
}

// A call's length is end minus start in seconds, shown as minutes and seconds and never below one
// second: 112 - 100 gives 0:12, while 0.4 seconds and an end before the start both give 0:01.
TEST(ActivityTexts, CallsAndChannels) {
    StationHistory::Call call;
    call.mode = QStringLiteral("NFM");
    call.start = 100;
    call.end = 112;
    EXPECT_EQ(callDetail(call), QStringLiteral("NFM · 0:12"));
    call.end = 100.4;
    EXPECT_EQ(callDetail(call), QStringLiteral("NFM · 0:01"));
    call.end = 50;
    EXPECT_EQ(callDetail(call), QStringLiteral("NFM · 0:01"));
    StationHistory::Totals totals;
    totals.transmissions = 37;
    totals.channels = 12;
    EXPECT_EQ(latestCallsSubtitle(totals), QStringLiteral("37 logged · 12 channels"));
    // Only the noun after a count changes with the number; "logged" reads the same for one and for
    // many.
    totals.transmissions = 1;
    totals.channels = 1;
    EXPECT_EQ(latestCallsSubtitle(totals), QStringLiteral("1 logged · 1 channel"));
    StationHistory::Channel channel;
    channel.bandName = QStringLiteral("Marine VHF");
    channel.count = 1;
    EXPECT_EQ(channelDetail(channel), QStringLiteral("Marine VHF · 1 call"));
    channel.count = 2;
    EXPECT_EQ(channelDetail(channel), QStringLiteral("Marine VHF · 2 calls"));
}

// The second title holds both "aircraft" and "regular" and gets the airplane, so aircraft has to
// be looked for first. A title with neither word falls back to the bell.
TEST(AlertSymbol, MatchesWordsInAnyCase) {
    const struct {
        QString title;
        QString symbol;
    } rows[] = {
        {QStringLiteral("New AIRCRAFT overhead"),   QStringLiteral("airplane")     },
        {QStringLiteral("Aircraft and a regular"),  QStringLiteral("airplane")     },
        {QStringLiteral("New regular transmitter"), QStringLiteral("person.wave.2")},
        {QStringLiteral("Starred channel on air"),  QStringLiteral("bell.fill")    },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.title.toStdString());
        EXPECT_EQ(alertSymbol(row.title), row.symbol);
    }
}

TEST(RecordingsTexts, SubtitleEmptyStatesAndTranscripts) {
    StationClips clips;
    // While the station gives no count, the clips in the list are counted. Once it does, its
    // figure wins, since the list may hold only part of them: 120 is shown over a list of 50.
    clips.clips.resize(50);
    EXPECT_EQ(recordingsSubtitle(clips), QStringLiteral("50 on the station"));
    clips.count = 120;
    clips.transcriber = QStringLiteral("whisper-small");
    EXPECT_EQ(recordingsSubtitle(clips), QStringLiteral("120 on the station · whisper-small"));
    EXPECT_EQ(recordingsEmptyTexts(QString()).title, QStringLiteral("No recordings yet"));
    // The search text is not trimmed: a single space is already a search, so the empty list means
    // no match and not an empty station.
    EXPECT_EQ(recordingsEmptyTexts(QStringLiteral(" ")).title, QStringLiteral("Nothing matches"));

    // Text decides first: a clip that has any shows it whatever its state, as the last case does
    // with state 0. Only without text does the state choose between waiting and no words made out.
    StationClips::Clip clip;
    bool placeholder = false;
    EXPECT_EQ(transcriptText(clip, &placeholder), QStringLiteral("Waiting to be transcribed"));
    EXPECT_TRUE(placeholder);
    clip.state = 3;
    EXPECT_EQ(transcriptText(clip), QStringLiteral("No words made out"));
    clip.text = QStringLiteral("tower, ready");
    clip.state = 0;
    EXPECT_EQ(transcriptText(clip, &placeholder), QStringLiteral("tower, ready"));
    // The flag was true from the first call, so this also shows that it is written on every
    // outcome and not only set for placeholders. The pointer may be left out, as in the call for
    // state 3.
    EXPECT_FALSE(placeholder);
}

// The code is complete at exactly six digits, with other characters skipped: "123 456" passes,
// while "12-34-5" is seven characters but only five digits.
TEST(PairingRules, CodeAndAddressEnablePair) {
    const struct {
        QString code;
        bool complete;
    } codes[] = {
        {QStringLiteral("123 456"),      true },
        {QStringLiteral("123456"),       true },
        {QStringLiteral("12345"),        false},
        {QStringLiteral("1234567"),      false},
        {QStringLiteral("١٢٣٤٥٦"), true }, // Arabic-Indic digits are numbers too
        {QStringLiteral("12-34-5"),      false},
    };
    for (const auto& row : codes) {
        SCOPED_TRACE(row.code.toStdString());
        EXPECT_EQ(pairingCodeComplete(row.code), row.complete);
        // With the third argument false the address is not looked at, so an empty one does not
        // hold pairing back and the code alone decides.
        EXPECT_EQ(pairEnabled(false, row.code, false, QString()), row.complete);
    }
    // The cut falls after the sixth digit and not after a number of characters, so a space typed
    // among the digits survives.
    EXPECT_EQ(cutPairingCode(QStringLiteral("123 4567")), QStringLiteral("123 456"));
    EXPECT_EQ(cutPairingCode(QStringLiteral("123 456")), QStringLiteral("123 456"));
    EXPECT_FALSE(pairEnabled(true, QStringLiteral("123456"), false, QString()));
    // With the third argument true an address is needed as well. Blanks alone do not count as one,
    // but a whole URL with scheme, port and path does.
    EXPECT_FALSE(pairEnabled(false, QStringLiteral("123456"), true, QStringLiteral("   ")));
    EXPECT_TRUE(pairEnabled(false, QStringLiteral("123456"), true,
                            QStringLiteral("http://roof.local:8500/x")));
}

// The detail joins whatever is known and leaves out the rest. A host without a port is shown and
// opened with 8457, and without a host there is no dashboard address at all.
TEST(PairingRules, FoundRowsAndDashboard) {
    StationStore::Found found;
    found.name = QStringLiteral("Roof");
    EXPECT_EQ(foundDetail(found), QString());
    EXPECT_FALSE(dashboardUrl(found));
    found.version = QStringLiteral("1.4");
    EXPECT_EQ(foundDetail(found), QStringLiteral("Station 1.4"));
    found.host = QStringLiteral("192.168.1.40");
    EXPECT_EQ(foundDetail(found), QStringLiteral("192.168.1.40:8457 · Station 1.4"));
    EXPECT_EQ(dashboardUrl(found)->toString(),
              QStringLiteral("http://192.168.1.40:8457/#settings"));
    found.port = 8500;
    found.version.reset();
    EXPECT_EQ(foundDetail(found), QStringLiteral("192.168.1.40:8500"));
    EXPECT_EQ(dashboardUrl(found)->toString(),
              QStringLiteral("http://192.168.1.40:8500/#settings"));
    // This is not a bare host name: put into a URL, the slash would end the host and the rest
    // would be read as path and fragment. No URL is built from it.
    found.host = QStringLiteral("evil.host/#x@y");
    EXPECT_FALSE(dashboardUrl(found));
}

}  // namespace

// A tab card's heading: the subtitle on the title's baseline while it fits whole between the
// title and the trailing control, else on a line of its own under the title.
TEST(TabHeading, SubtitleMovesUnderTheTitleRatherThanLoseItsEnd) {
    // Each text is its size and the distance from its top to its baseline, so texts of different
    // heights can share one baseline.
    const HeadingText title{QSizeF(44, 20), 15};
    const HeadingText subtitle{QSizeF(350, 16), 12};
    const QSizeF toggle(154, 22);
    struct Row {
        const char* name;
        double width;
        QSizeF trailing;
        bool wrapped;
        QRectF subtitle;
        double height;
    };
    // The gaps are 8 across and 4 down. At 564 wide, the title and a gap take 52 and the toggle
    // and a gap 162, leaving exactly the 350 needed; at 563 one point is missing and the subtitle
    // wraps. On one line the title is centred in the toggle's 22, its baseline at 1 + 15 = 16, so
    // the subtitle starts at 16 - 12 = 4. Wrapped, it starts at 22 + 4 = 26 and takes the card's
    // full width.
    const Row rows[] = {
        {"wide card: one line",              799, toggle,   false, QRectF(52, 4,  585, 16), 22},
        {"exactly fits",                     564, toggle,   false, QRectF(52, 4,  350, 16), 22},
        {"a point short: under the title",   563, toggle,   true,  QRectF(0,  26, 563, 16), 42},
        {"no trailing control, narrow card", 380, QSizeF(), true,  QRectF(0,  24, 380, 16), 40},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HeadingPlaces p = placeHeading(title, subtitle, row.trailing, row.width, 8, 4);
        EXPECT_EQ(p.wrapped, row.wrapped);
        EXPECT_EQ(p.subtitle, row.subtitle);
        EXPECT_EQ(p.height, row.height);
        // The trailing control stays at the card's right edge whether or not the subtitle wraps.
        if (!row.trailing.isEmpty()) {
            EXPECT_EQ(p.trailing.right(), row.width);
        }
    }
}

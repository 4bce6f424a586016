// SPDX-License-Identifier: MIT
// The home screen's cards at the narrowest width their grid gives them.

#include <QFontMetrics>
#include <QLabel>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "text_fit.h"
#include "ui/home/home_channel_card.h"
#include "ui/home/home_live_card.h"

namespace {

// A live card of the narrowest column (250 pt, three columns in a 1100 px window) shows its whole
// detail, level included: the level at the end of the frequency's line, never alone on a last
// line of the detail.
TEST(LiveSignalCard, NarrowestCardShowsTheWholeDetail) {
    uiTestApp();
    ActiveSignal s;
    s.frequency = 446'068'750;
    s.presetID = QStringLiteral("pmr");
    s.mode = DemodMode::nfm;
    s.snrDB = 58.4f;
    LiveSignalCard card(s);
    const int width = 250;
    card.resize(width,
                card.hasHeightForWidth() ? card.heightForWidth(width) : card.sizeHint().height());
    card.show();
    QApplication::processEvents();
    EXPECT_TRUE(cutTexts(&card).isEmpty()) << cutTextsReport(&card);
    EXPECT_EQ(card.levelLabel()->text(), QStringLiteral("58 dB"));
    EXPECT_TRUE(card.levelLabel()->isVisible());
    EXPECT_EQ(card.detailLabel()->text(),
              QStringLiteral("Walkie-talkies\u00A0\u00B7 Voice\u00A0FM"));
    // The detail keeps to two lines, broken between its parts only.
    const int lines =
        card.detailLabel()->height() / QFontMetrics(card.detailLabel()->font()).lineSpacing();
    EXPECT_LE(lines, 2);
}

// A busy channel's card reads "on air" only while a scan hears it: after Stop nothing repaints
// the card for the time its last sighting stays recent, so a card judged by time alone would go
// on saying so.
TEST(ChannelCard, OnAirOnlyWhileScanning) {
    uiTestApp();
    const Timestamp now = fromUnixSeconds(1'790'000'000);
    struct Row {
        const char* name;
        double heardAgoS;
        bool scanning;
        bool onAir;
    };
    const Row rows[] = {
        {"heard just now, scanning", 2,   true,  true },
        {"heard just now, stopped",  2,   false, false},
        {"heard long ago, scanning", 600, true,  false},
        {"heard long ago, stopped",  600, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ChannelActivity c;
        c.frequency = 156'800'000;
        c.presetID = QStringLiteral("marine");
        c.mode = DemodMode::nfm;
        c.firstHeard = addSeconds(now, -3600);
        c.lastHeard = addSeconds(now, -row.heardAgoS);
        ChannelCard card(c, WeekProfile(24, 0.0), now, row.scanning);
        EXPECT_EQ(card.isOnAir(), row.onAir);
    }
}

}  // namespace

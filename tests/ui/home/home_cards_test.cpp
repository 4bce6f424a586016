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
// frequency and detail, level included: first in the detail, never alone on a last line of it.
// The grid places the card at the column's width whatever its layout's minimum, as the host here
// does (a card on its own would grow to its minimum).
TEST(LiveSignalCard, NarrowestCardShowsTheWholeDetail) {
    uiTestApp();
    struct Row {
        double frequency;
        const char* preset;
        DemodMode mode;
        QString detail;
    };
    const Row rows[] = {
        {156'800'000, "marine", DemodMode::nfm,
         QStringLiteral("58\u00A0dB\u00A0\u00B7 Marine\u00A0\u00B7 Voice\u00A0FM")        },
 // Five decimals: the widest frequency.
        {446'068'750, "pmr",    DemodMode::nfm,
         QStringLiteral("58\u00A0dB\u00A0\u00B7 Walkie-talkies\u00A0\u00B7 Voice\u00A0FM")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frequency);
        ActiveSignal s;
        s.frequency = row.frequency;
        s.presetID = QString::fromLatin1(row.preset);
        s.mode = row.mode;
        s.snrDB = 58.4f;
        QWidget host;
        host.resize(400, 300);
        auto* card = new LiveSignalCard(s, &host);
        const int width = 250;
        card->setGeometry(
            0, 0, width,
            card->hasHeightForWidth() ? card->heightForWidth(width) : card->sizeHint().height());
        host.show();
        QApplication::processEvents();
        EXPECT_TRUE(cutTexts(card).isEmpty()) << cutTextsReport(card);
        EXPECT_EQ(card->detailLabel()->text(), row.detail);
        // The detail keeps to two lines, broken between its parts only.
        const int lines =
            card->detailLabel()->height() / QFontMetrics(card->detailLabel()->font()).lineSpacing();
        EXPECT_LE(lines, 2);
    }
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

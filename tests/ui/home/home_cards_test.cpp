// SPDX-License-Identifier: MIT
// The home screen's cards at the narrowest width their grid gives them.

#include <QLabel>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "text_fit.h"
#include "ui/home/home_live_card.h"

namespace {

// A live card of the narrowest column (250 pt, three columns in a 1100 px window) shows its whole
// detail line, level included.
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
    // Broken between its parts, never inside one ("58" and "dB" stay together).
    EXPECT_TRUE(card.detailLabel()->text().endsWith(QStringLiteral("\u00B7 58\u00A0dB")));
}

}  // namespace

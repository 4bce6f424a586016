// SPDX-License-Identifier: MIT
// The station overview as a person meets it: the activity tile at the window's smallest size with
// a long detail, and the tune box's Listen button saying why it is off.
#include "ui/station/station_overview.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "text_fit.h"
#include "ui/design/buttons.h"
#include "ui/design/labels.h"

namespace {

// The Live tab's room in the window at 1100 x 720 and at the 860 x 600 minimum.
const QSize kTabSizes[] = {
    {831, 480},
    {591, 360}
};

StationLive liveWithDetail(const QString& detail) {
    StationLive live;
    live.activity = QStringLiteral("scanning");
    live.detail = detail;
    return live;
}

// A station's detail can run to several lines (a lived-in station says what it swept, heard and
// kept); at the smallest window it wraps to four or five, and every line shows.
TEST(StationOverviewLayout, ActivityTileShowsEveryLineOfItsDetail) {
    uiTestApp();
    const StationLive live = liveWithDetail(QStringLiteral(
        "Sweeping 10 bands every 14 s from the roof antenna; 3 channels on air, 12 heard in the "
        "last hour. Recording calls on 2 m, PMR446 and marine VHF, transcribing each one as it "
        "ends. The receiver runs warm after six hours, so the clock correction was measured "
        "again at noon."));
    StationOverview overview(nullptr, PairedStation{}, &live);
    for (const QSize& size : kTabSizes) {
        SCOPED_TRACE(size.width());
        overview.resize(size);
        overview.show();
        QApplication::processEvents();
        ThemedLabel* detail = nullptr;
        for (ThemedLabel* label : overview.findChildren<ThemedLabel*>()) {
            if (label->text() == live.detail) {
                detail = label;
            }
        }
        ASSERT_NE(detail, nullptr);
        EXPECT_GE(detail->height(), detail->heightForWidth(detail->width()));
        const int lines = detail->height() / QFontMetrics(detail->font()).lineSpacing();
        EXPECT_GE(lines, size.width() < 700 ? 3 : 2);
        EXPECT_TRUE(cutTexts(&overview).isEmpty()) << cutTextsReport(&overview);
    }
}

// Listen stays off for text that is no frequency a station's receiver tunes, and says why: a
// number from 3000 up is hertz, and 99999 Hz is below anything a receiver reaches.
TEST(StationOverviewTuneBox, ListenIsOffWithTheReasonForTextNoReceiverTunes) {
    uiTestApp();
    const StationLive live = liveWithDetail(QStringLiteral("Sweeping 4 bands"));
    StationOverview overview(nullptr, PairedStation{}, &live);
    overview.resize(kTabSizes[0]);
    overview.show();
    const struct {
        const char* typed;
        bool enabled;
        const char* reason;  // the start of the help on the button and the field
    } rows[] = {
        {"145.5",     true,  ""                                                                  },
        {"446006250", true,  ""                                                                  },
        {"",          false, "Type a frequency in MHz"                                           },
        {"abc",       false, "That is not a frequency."                                          },
        {"99999",     false, "That reads as 0.099999 MHz, below the lowest frequency a station's"},
        {"0",         false, "That reads as 0.0000 MHz, below the lowest frequency"              },
        {"3000",      false,
         "That reads as 0.0030 MHz, below the lowest frequency a station's "
         "receiver reaches (0.1500 MHz)"                                                         },
        {"2999",      false, "That reads as 2999.0000 MHz, above the highest frequency"          },
        {"0.00625",   false, "That reads as 0.00625 MHz, below"                                  },
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.typed);
        overview.tuneField()->setText(QString::fromUtf8(row.typed));
        EXPECT_EQ(overview.tuneButton()->isEnabled(), row.enabled);
        if (!row.enabled) {
            EXPECT_TRUE(overview.tuneButton()->toolTip().startsWith(QString::fromUtf8(row.reason)))
                << overview.tuneButton()->toolTip().toStdString();
        }
        EXPECT_EQ(overview.tuneField()->toolTip(), overview.tuneButton()->toolTip());
        EXPECT_EQ(overview.tuneButton()->toolTip().isEmpty(), row.enabled);
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// The activity channel list under the pointer: it is rebuilt, and may re-sort, on every sweep.

#include "ui/activity/activity_channel_list.h"

#include <QFontMetricsF>
#include <QListView>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "ui/activity/activity_channel_delegate.h"
#include "ui/activity/activity_channel_model.h"
#include "ui/design/type_scale.h"
#include "window_mouse.h"

namespace {

ChannelActivity channel(double hz, const char* preset, bool alert) {
    ChannelActivity c;
    c.frequency = hz;
    c.presetID = QString::fromLatin1(preset);
    c.count = 3;
    c.alert = alert;
    c.lastHeard = fromUnixSeconds(1'800'000'000);
    return c;
}

// A click acts on the channel whose row part the button went down on, although the list was
// rebuilt in another order before it came up; a click that ends elsewhere does nothing.
TEST(ActivityChannelList, ClicksActOnTheChannelPressedWhileTheListReSorts) {
    uiTestApp();
    const Timestamp now = fromUnixSeconds(1'800'000'060);
    ActivityChannelList list([](double) { return WeekProfile(24); }, [now] { return now; });
    list.resize(480, 300);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    const ChannelActivity marine = channel(156'800'000, "marine", false);
    const ChannelActivity pmr = channel(446'031'250, "pmr", true);
    std::vector<std::string> got;
    QObject::connect(&list, &ActivityChannelList::selectRequested, &list,
                     [&](double f) { got.push_back("select " + std::to_string(int(f / 1e3))); });
    QObject::connect(&list, &ActivityChannelList::alertRequested, &list, [&](double f, bool on) {
        got.push_back((on ? "watch " : "unwatch ") + std::to_string(int(f / 1e3)));
    });
    QObject::connect(&list, &ActivityChannelList::listenRequested, &list,
                     [&](double f, const QString&, DemodMode) {
                         got.push_back("listen " + std::to_string(int(f / 1e3)));
                     });
    WindowMouse mouse(&list);
    QListView* view = list.view();

    using Layout = ActivityChannelDelegate::Layout;
    const struct {
        const char* name;
        QPointF (*part)(const Layout&);
        bool releaseAway;
        std::vector<std::string> expected;
    } kRows[] = {
        {"the row",            [](const Layout& l) { return l.title.center(); },  false, {"select 156800"}},
        {"the bell",           [](const Layout& l) { return l.bell.center(); },   false, {"watch 156800"} },
        {"the Listen button",
         [](const Layout& l) { return l.listen.center(); },
         false,                                                                          {"listen 156800"}},
        {"released elsewhere", [](const Layout& l) { return l.listen.center(); }, true,  {}               },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        got.clear();
        list.setChannels({&marine, &pmr}, std::nullopt, ActivitySort::latest);
        QApplication::processEvents();
        const Layout l =
            ActivityChannelDelegate::layout(view->visualRect(view->model()->index(0, 0)));
        const QPoint at = mouse.at(view->viewport(), row.part(l));
        mouse.pause();
        mouse.press(at);
        list.setChannels({&pmr, &marine}, std::nullopt, ActivitySort::latest);
        QApplication::processEvents();
        mouse.release(row.releaseAway ? at + QPoint(0, 120) : at);
        EXPECT_EQ(got, row.expected);
    }
}

// A row of the list card in a 1100 px window, where the card stands beside the heat map (at its
// 500 pt most, less the screen's scroll bar and its own padding), with the texts of a log used for
// a week: five-decimal frequencies, a sideband mode, thousands of transmissions, a date. The hour
// profile gets its whole 96 points there, and no text is cut for it: the totals line, the longest
// text of a row, runs on under the profile. Where even that line is full, the last-heard text moves
// up to the title's and the profile gives way. Beside the totals line the profile once had 20
// points; it once vanished from rows with room, and once took only half of what was left.
TEST(ActivityChannelRow, HourProfileTakesTheSpareWidth) {
    uiTestApp();
    constexpr double kBesideTheHeatMap = 446;  // the list card of a 1100 px window, inside
    constexpr double kStacked = 546;           // the cards stacked in an 860 px window
    const struct {
        const char* name;
        double rowWidth;
        const char* frequency;
        DemodMode mode;
        const char* totals;
        const char* lastHeard;
        double minProfile;
        bool textsWhole;
    } kRows[] = {
        {"PMR channel beside the heat map",     kBesideTheHeatMap, "446.03125 MHz", DemodMode::nfm,
         "3169 transmissions · 50:04:00 on air",   "4 min ago",           96, true },
        {"airband channel beside the heat map", kBesideTheHeatMap, "124.2250 MHz",  DemodMode::am,
         "3252 transmissions · 50:50:20 on air",   "on air",              96, true },
        {"sideband heard days ago",             kBesideTheHeatMap, "144.3000 MHz",  DemodMode::usb,
         "3169 transmissions · 50:04:00 on air",   "Dec 11, 2026, 14:05", 90, true },
        {"busiest channel heard days ago",      kBesideTheHeatMap, "446.19375 MHz", DemodMode::nfm,
         "99999 transmissions · 168:00:00 on air", "Dec 11, 2026, 14:05", 0,  true },
        {"stacked",                             kStacked,          "446.19375 MHz", DemodMode::nfm,
         "3169 transmissions · 50:04:00 on air",   "4 min ago",           96, true },
        {"no room beside the title",            250,               "446.03125 MHz", DemodMode::nfm,
         "1 transmission · 0:04 on air",           "4 min ago",           0,  false},
    };
    const QFontMetricsF caption(TypeScale::caption());
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        ActivityChannelRow r;
        r.frequencyText = QString::fromUtf8(row.frequency);
        r.mode = row.mode;
        r.totalsText = QString::fromUtf8(row.totals);
        const double title = ActivityChannelDelegate::titleWidth(r);
        const QString lastHeard = QString::fromUtf8(row.lastHeard);
        const double heard =
            QFontMetricsF(designFont(11, QFont::DemiBold)).horizontalAdvance(lastHeard);
        const QRectF rect(0, 0, row.rowWidth, 56);
        const auto l = ActivityChannelDelegate::layout(rect, heard, title,
                                                       caption.horizontalAdvance(r.totalsText));
        EXPECT_GE(l.profile.width(), row.minProfile);
        EXPECT_LE(l.profile.width(), ActivityChannelDelegate::kProfileWidth);
        EXPECT_LE(l.profile.height(), 20);
        if (row.textsWhole) {
            EXPECT_GE(l.title.width(), title) << "frequency and mode";
            EXPECT_GE(l.totals.width(), caption.horizontalAdvance(r.totalsText)) << "totals";
        }
        EXPECT_GE(l.lastHeard.width(), heard);
        // Nothing drawn over anything else, and everything inside the row.
        const QRectF parts[] = {l.badge, l.title, l.totals, l.lastHeard, l.bell, l.listen};
        for (const QRectF& a : parts) {
            EXPECT_TRUE(rect.contains(a));
            for (const QRectF& b : parts) {
                if (&a != &b) {
                    EXPECT_FALSE(a.intersects(b));
                }
            }
            if (l.profile.width() > 0) {
                EXPECT_FALSE(a.intersects(l.profile));
            }
        }
        if (l.profile.width() > 0) {
            EXPECT_TRUE(rect.contains(l.profile));
            EXPECT_GE(l.profile.left(), l.title.left() + title) << "never over the title";
        }
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// The activity channel list under the pointer: it is rebuilt, and may re-sort, on every sweep.

#include "ui/activity/activity_channel_list.h"

#include <QListView>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "ui/activity/activity_channel_delegate.h"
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

// The title block keeps its whole width; the hour profile takes what is left before the flexible
// gap does, and gives way only when there is nothing left. It once vanished from rows with room,
// and once took only half of what was left.
TEST(ActivityChannelRow, HourProfileTakesTheSpareWidth) {
    const struct {
        const char* name;
        double rowWidth;
        double title;  // the title block's width in the row's fonts
        double minProfile, maxProfile;
    } kRows[] = {
        {"list card of a 1920 px window", 700, 170, 96, 96},
        {"list card of a 1100 px window", 446, 170, 48, 96},
        {"no room beside the title",      330, 170, 0,  0 },
    };
    for (const auto& row : kRows) {
        SCOPED_TRACE(row.name);
        const double title = row.title;
        const auto l = ActivityChannelDelegate::layout(
            QRectF(0, 0, row.rowWidth, 56), ActivityChannelDelegate::kLastHeardMinWidth, title);
        EXPECT_GE(l.profile.width(), row.minProfile);
        EXPECT_LE(l.profile.width(), row.maxProfile);
        if (l.profile.width() > 0) {
            EXPECT_GE(l.profile.left(), l.title.left() + title) << "never over the title";
            EXPECT_LE(l.profile.right(), l.lastHeard.left());
        }
    }
}

}  // namespace

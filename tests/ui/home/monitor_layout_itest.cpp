// SPDX-License-Identifier: MIT
// The home, activity and transmitters screens over a lived-in log (a week on the demo scene:
// busy voice channels, named stations, transmitters with long names) at the sizes of a
// 1100 x 720 and of the smallest, 860 x 600, window, also after the window was wider: the layout
// audit finds nothing cut, hidden under something else or out of reach.
#include <memory>

#include <QMouseEvent>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "../design/ui_test_app.h"
#include "activity_fixture.h"
#include "core/scanner/week_hour.h"
#include "ui/activity/activity_patterns_card.h"
#include "ui/activity/activity_screen.h"
#include "ui/activity/activity_week_heatmap.h"
#include "ui/design/audit_scan.h"
#include "ui/design/scroll.h"
#include "ui/home/home_screen.h"
#include "ui/transmitters/transmitter_detail.h"
#include "ui/transmitters/transmitter_screen.h"

namespace {

// The detail column of the windows, where a screen is shown.
struct Size {
    const char* name;
    QSize size;
};
const Size kWide = {
    "1400 x 900", {1179, 794}
};
const Size kSizes[] = {
    {"1100 x 720", {879, 614}},
    {"860 x 600",  {639, 494}},
};

std::string report(const QStringList& lines) {
    return lines.join(QLatin1Char('\n')).toStdString();
}

void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
    }
}

class LivedIn : public ::testing::Test {
protected:
    LivedIn() {
        uiTestApp();
        activityfixture::Options options;
        options.scene = activityfixture::Scene::demo;
        options.from = addSeconds(systemNow(), -7 * 86400.0);
        fx = activityfixture::feedActivityFixture(dir.filePath(QStringLiteral("a.json")), options);
        ctx.activityLog = fx->log.get();
        // Names as long as people give them.
        int n = 0;
        for (const auto& [id, t] : fx->log->transmitters().all()) {
            if (n++ % 2 == 0) {
                fx->log->renameTransmitter(
                    id, QStringLiteral("Approach controller, second position at the centre"));
            }
        }
    }
    WallClock clock() const {
        const Timestamp t = addSeconds(*fx->now, 60);
        return [t] { return t; };
    }

    // Shows the screen at each size, first straight and then after a wider window, and expects
    // no finding.
    void expectWhole(QWidget& screen) {
        screen.show();
        for (const Size& size : kSizes) {
            for (const bool afterWide : {false, true}) {
                SCOPED_TRACE(std::string(size.name) + (afterWide ? " after 1400 x 900" : ""));
                if (afterWide) {
                    screen.resize(kWide.size);
                    settle();
                }
                screen.resize(size.size);
                settle();
                const QStringList problems = LayoutAuditScan::problems({&screen});
                EXPECT_TRUE(problems.isEmpty()) << report(problems);
            }
        }
    }

    QTemporaryDir dir;
    std::unique_ptr<activityfixture::FixtureLog> fx;
    AppContext ctx;
};

TEST_F(LivedIn, HomeIsWhole) {
    HomeScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    expectWhole(screen);
}

// A channel chosen: its own pattern, with the legend's outlines and the "Whole band" pill.
TEST_F(LivedIn, ActivityWithAChannelChosenIsWhole) {
    ActivityScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.selectChannel(124'225'000);
    ASSERT_EQ(screen.selected(), 124'225'000);
    expectWhole(screen);
}

// The transmitters screen showing a transmitter's pane; after a wider window its tiles go back
// to the columns the pane has room for.
TEST_F(LivedIn, TransmittersAreWhole) {
    TransmittersScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    expectWhole(screen);
    ASSERT_NE(screen.detail(), nullptr);
    EXPECT_LE(screen.detail()->tileGrid()->childrenRect().right(), screen.detail()->width());
}

// A scope too long to share the title's line with the pill takes a line of its own, in the
// scrolling frame the activity screen gives the card.
TEST_F(LivedIn, PatternsScopeTakesItsOwnLineWhenTheRowIsFull) {
    QWidget host;
    host.resize(308, 560);
    auto* card = new ActivityPatternsCard(clock(), QTimeZone::utc());
    auto* scroll = new Scroll(card, &host);
    scroll->setGeometry(host.rect());
    ActivityPatternsCard::Content content;
    content.scopeTitle = QStringLiteral("Two-way radio (UHF) · 460.1000 MHz");
    content.scopeColor = Qt::red;
    content.showWholeBand = true;
    content.profile = fx->log->profileForChannel(124'225'000);
    card->setContent(content);
    host.show();
    settle();
    const QStringList problems = LayoutAuditScan::problems({&host});
    EXPECT_TRUE(problems.isEmpty()) << report(problems);
}

// The hover read-out of the first and last hours of a day, on a map of the patterns card's
// width: whole, not cut at the sides.
TEST_F(LivedIn, HeatmapReadoutStaysWhole) {
    WeekHeatmap map;
    map.setClock(clock(), QTimeZone::utc());
    WeekProfile profile(WeekHour::kCount, 0.95);
    map.setProfile(profile, Qt::blue);
    map.resize(308, 220);
    map.show();
    settle();
    for (const int hour : {0, 23}) {
        SCOPED_TRACE(hour);
        const HeatmapGeometry g = map.geometryNow();
        const QPointF at = g.cell(2 * 24 + hour).center();
        QMouseEvent move(QEvent::MouseMove, at, map.mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(&map, &move);
        ASSERT_EQ(map.hover(), 2 * 24 + hour);
        const QStringList problems = LayoutAuditScan::problems({&map});
        EXPECT_TRUE(problems.isEmpty()) << report(problems);
    }
}

}  // namespace

// SPDX-License-Identifier: MIT
// The Activity, Recordings and Alerts tabs against the fake station.
#include <map>

#include <QLabel>
#include <QToolButton>
#include <QUrlQuery>

#include "station_ui_fixture.h"
#include "ui/design/dock_controls.h"
#include "ui/design/empty_state.h"
#include "ui/design/labels.h"
#include "ui/design/search_field.h"
#include "ui/station/alert_row.h"
#include "ui/station/channel_row.h"
#include "ui/station/clip_player.h"
#include "ui/station/clip_row.h"
#include "ui/station/station_activity.h"
#include "ui/station/station_alerts_tab.h"
#include "ui/station/station_recordings.h"
#include "ui/station/station_row.h"
#include "ui/station/station_tabs_rules.h"

namespace {

using fakestation::Scripted;
using stationtest::waitFor;

// Plays nothing; remembers what it was asked and ends a clip on request.
class SilentPlayback : public ClipPlayback {
public:
    void play(const QUrl& url, std::function<void()> ended,
              std::function<void(const QString&)> failed) override {
        played.push_back(url);
        m_ended = std::move(ended);
        m_failed = std::move(failed);
    }
    void stop() override {
        m_ended = nullptr;
        m_failed = nullptr;
    }
    void fail(const QString& why) {
        if (m_failed) {
            m_failed(why);
        }
    }
    void end() {
        if (m_ended) {
            m_ended();
        }
    }
    std::vector<QUrl> played;

private:
    std::function<void()> m_ended;
    std::function<void(const QString&)> m_failed;
};

using StationTabsTest = StationUiTest;

TEST_F(StationTabsTest, StarPostsTheOppositeThenReloads) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationActivity activity(store.get(), paired);
    ASSERT_TRUE(waitFor([&] { return activity.history().has_value(); }));
    ASSERT_EQ(activity.channelRows().size(), 2u);
    ASSERT_EQ(activity.callRows().size(), 14u);
    EXPECT_EQ(activity.callRows()[0]->model().detail, QStringLiteral("NFM · 0:13"));
    const size_t historyBefore = requestCount("GET", "/api/history");

    activity.channelRows()[0]->starButton()->click();
    ASSERT_TRUE(waitFor([&] { return requestCount("GET", "/api/history") > historyBefore; }));
    const auto posts = station.requests("POST", "/api/channel");
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_NE(posts[0].body.find("\"starred\":1"), std::string::npos) << posts[0].body;
    EXPECT_NE(posts[0].body.find("145500000"), std::string::npos) << posts[0].body;
    // The fake keeps no stars: the reloaded log still shows the channel unstarred.
    EXPECT_FALSE(activity.channelRows()[0]->channel().starred);
}

// The stand-in station's log as the tab shows it: the subtitle counts the rows below it, and the
// channels' calls add up to the calls logged, each call on a listed channel. (The station used
// to say "14 logged · 2 channels" over a single call and a single channel.)
TEST_F(StationTabsTest, LatestCallsListsWhatItsSubtitleCounts) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationActivity activity(store.get(), paired);
    ASSERT_TRUE(waitFor([&] { return activity.history().has_value(); }));
    const QString subtitle = QStringLiteral("14 logged · 2 channels");
    bool shown = false;
    for (auto* label : activity.findChildren<ElidedLabel*>()) {
        shown = shown || label->text() == subtitle;
    }
    EXPECT_TRUE(shown);
    ASSERT_EQ(activity.callRows().size(), 14u);
    ASSERT_EQ(activity.channelRows().size(), 2u);
    std::map<double, int> callsOn;
    for (const StationRow* row : activity.callRows()) {
        ++callsOn[row->model().freq];
    }
    for (const ChannelRow* row : activity.channelRows()) {
        SCOPED_TRACE(row->channel().freq);
        EXPECT_EQ(callsOn[row->channel().freq], row->channel().count);
        callsOn.erase(row->channel().freq);
    }
    EXPECT_TRUE(callsOn.empty());  // no call on a channel the list leaves out
}

TEST_F(StationTabsTest, ActivityShowsTheFirstFailureThenTheLog) {
    makeStore();
    const PairedStation paired = pairedFake();
    station.once("GET /api/history", Scripted(500, R"({"error":"Log is busy"})"));
    StationActivity activity(store.get(), paired);
    ASSERT_TRUE(waitFor([&] { return activity.problem().has_value(); }));
    EXPECT_EQ(*activity.problem(), QStringLiteral("Log is busy"));
    activity.load();
    ASSERT_TRUE(waitFor([&] { return activity.history().has_value(); }));
    EXPECT_FALSE(activity.problem());
}

// The Busiest channels subtitle is one line: whole when the card has room, else cut at its end
// with an ellipsis inside the card (it used to be clipped through a letter at 760 wide).
// The subtitle is never cut: beside the title where the card has room, under it where not.
TEST_F(StationTabsTest, ChannelsSubtitleShowsWhole) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationActivity activity(store.get(), paired);
    ASSERT_TRUE(waitFor([&] { return activity.history().has_value(); }));
    const QString text = QStringLiteral("bars: the hours of the day each is used");
    ElidedLabel* subtitle = nullptr;
    for (auto* label : activity.findChildren<ElidedLabel*>()) {
        if (label->text() == text) {
            subtitle = label;
        }
    }
    ASSERT_NE(subtitle, nullptr);
    // The tab's width inside a station screen 1100 and 760 wide, and a card too narrow for
    // the title and the subtitle side by side.
    for (const int width : {1052, 712, 300}) {
        SCOPED_TRACE(width);
        activity.resize(width, 600);
        activity.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QWidget* heading = subtitle->parentWidget();
        EXPECT_LE(subtitle->geometry().right(), heading->width());
        EXPECT_EQ(subtitle->displayedText(), text);
        EXPECT_LE(subtitle->fontMetrics().horizontalAdvance(text), subtitle->width());
    }
}

TEST_F(StationTabsTest, TypingSearchesOnceAfterThePause) {
    makeStore();
    const PairedStation paired = pairedFake();
    StationRecordings recordings(store.get(), paired, std::make_unique<SilentPlayback>());
    ASSERT_TRUE(waitFor([&] { return recordings.clips().has_value(); }));
    EXPECT_EQ(requestCount("GET", "/api/clips"), 1u);
    EXPECT_EQ(recordings.emptyState()->titleLabel()->text(), QStringLiteral("No recordings yet"));

    const auto typing = fakestation::Clock::now();
    typeText(recordings.searchField(), QStringLiteral("a&b"));
    ASSERT_TRUE(waitFor([&] { return requestCount("GET", "/api/clips") == 2; }));
    stationtest::spin(400);
    const auto clips = station.requests("GET", "/api/clips");
    ASSERT_EQ(clips.size(), 2u);
    // Asked once the typing had paused, however busy the machine: never sooner (a coarse timer
    // may fire 5 % early).
    EXPECT_GE(clips[1].time - typing, std::chrono::milliseconds(kSearchPauseMs * 95 / 100));
    const QUrlQuery query(QString::fromStdString(clips[1].query));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("q"), QUrl::FullyDecoded), QStringLiteral("a&b"));
    ASSERT_TRUE(waitFor([&] {
        return recordings.emptyState()->titleLabel()->text() == QStringLiteral("Nothing matches");
    }));
}

TEST_F(StationTabsTest, OnlyOneClipPlaysAndAnEndedClipReturnsToPlay) {
    makeStore();
    const PairedStation paired = pairedFake();
    station.setClips(
        R"({"count":120,"transcriber":"tiny","clips":[)"
        R"({"file":"a.wav","start":1710000000,"duration":12,"freq":145500000,"bandName":"2 m","mode":"NFM","state":1,"text":""},)"
        R"({"file":"b.wav","start":1710000100,"duration":3,"freq":446006250,"bandName":"PMR","mode":"NFM","state":0,"text":"<b>hello</b>"}]})");
    auto playback = std::make_unique<SilentPlayback>();
    SilentPlayback* silent = playback.get();
    StationRecordings recordings(store.get(), paired, std::move(playback));
    ASSERT_TRUE(waitFor([&] { return recordings.rows().size() == 2; }));
    auto* a = recordings.rows()[0];
    auto* b = recordings.rows()[1];
    EXPECT_EQ(a->transcript(), QStringLiteral("No words made out"));
    EXPECT_EQ(b->transcript(), QStringLiteral("<b>hello</b>"));  // plain text, as sent

    a->playButton()->click();
    EXPECT_TRUE(recordings.rows()[0]->model().playing);
    b->setFocus();
    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(b, &space);
    EXPECT_FALSE(recordings.rows()[0]->model().playing);
    EXPECT_TRUE(recordings.rows()[1]->model().playing);
    ASSERT_EQ(silent->played.size(), 2u);
    EXPECT_TRUE(silent->played[1].toString().endsWith(QStringLiteral("/clips/b.wav")));

    silent->end();
    EXPECT_FALSE(recordings.rows()[1]->model().playing);
    b->playButton()->click();  // from the beginning again
    EXPECT_TRUE(recordings.rows()[1]->model().playing);
    EXPECT_EQ(silent->played.size(), 3u);
}

// A clip that cannot play says why, and the rows stay where they were under the pointer that
// pressed play: the line once pushed every row down by 27 points.
TEST_F(StationTabsTest, AClipThatCannotPlayLeavesTheRowsInPlace) {
    makeStore();
    const PairedStation paired = pairedFake();
    station.setClips(
        R"({"count":2,"transcriber":"tiny","clips":[)"
        R"({"file":"a.wav","start":1710000000,"duration":12,"freq":145500000,"bandName":"2 m","mode":"NFM","state":1,"text":""},)"
        R"({"file":"b.wav","start":1710000100,"duration":3,"freq":446006250,"bandName":"PMR","mode":"NFM","state":0,"text":""}]})");
    auto playback = std::make_unique<SilentPlayback>();
    SilentPlayback* silent = playback.get();
    StationRecordings recordings(store.get(), paired, std::move(playback));
    recordings.resize(640, 480);
    recordings.show();
    ASSERT_TRUE(waitFor([&] { return recordings.rows().size() == 2; }));
    QApplication::processEvents();
    const auto where = [&](QWidget* row) { return row->mapTo(&recordings, QPoint(0, 0)); };
    const QPoint before = where(recordings.rows()[1]);
    recordings.rows()[1]->playButton()->click();
    silent->fail(QStringLiteral("The station sent no sound"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QApplication::processEvents();
    bool said = false;
    for (const QLabel* label : recordings.findChildren<QLabel*>()) {
        said = said || (label->isVisible() && label->text().contains(QStringLiteral("no sound")));
    }
    EXPECT_TRUE(said);
    EXPECT_EQ(where(recordings.rows()[1]), before);
}

// The tab stays alive when another is picked, but its sound stops.
TEST_F(StationTabsTest, LeavingRecordingsStopsTheSound) {
    makeStore();
    const PairedStation paired = pairedFake();
    station.setClips(
        R"({"count":1,"transcriber":"tiny","clips":[)"
        R"({"file":"a.wav","start":1710000000,"duration":12,"freq":145500000,"bandName":"2 m","mode":"NFM","state":1,"text":""}]})");
    auto playback = std::make_unique<SilentPlayback>();
    StationRecordings recordings(store.get(), paired, std::move(playback));
    recordings.show();
    ASSERT_TRUE(waitFor([&] { return !recordings.rows().empty(); }));
    recordings.rows()[0]->playButton()->click();
    ASSERT_TRUE(recordings.player().playing());
    recordings.hide();
    EXPECT_FALSE(recordings.player().playing());
    EXPECT_FALSE(recordings.rows()[0]->model().playing);
}

TEST_F(StationTabsTest, AlertsFollowTheStoreAndTheSwitchIsShared) {
    makeStore();
    const PairedStation paired = pairedFake();
    station.setAlerts(
        R"({"alerts":[{"t":1710000100,"title":"New AIRCRAFT","body":"KLM 1234"},)"
        R"({"t":1710000000,"title":"Starred channel on air","body":"145.5000 MHz"}]})");
    StationAlertsTab alerts(store.get(), paired);
    ASSERT_TRUE(waitFor([&] { return alerts.rows().size() == 2; }));
    EXPECT_EQ(alerts.rows()[0]->symbol(), QStringLiteral("airplane"));
    EXPECT_EQ(alerts.rows()[1]->symbol(), QStringLiteral("bell.fill"));
    EXPECT_FALSE(alerts.emptyState()->isVisibleTo(&alerts));

    EXPECT_TRUE(store->notify());
    alerts.notifySwitch()->click();
    EXPECT_FALSE(store->notify());
}

}  // namespace

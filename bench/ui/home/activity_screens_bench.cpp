// SPDX-License-Identifier: MIT
// The monitoring screens with logs at and beyond their caps: a refresh, the first show, the
// timeline, the heat map and its hover repaint. Everything paints offscreen into images at the
// device-pixel ratio given as the second argument (1 or 2).

#include <QApplication>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "activity_fixture.h"
#include "core/common/atomic_file.h"
#include "core/platform/notifier.h"
#include "ui/activity/activity_day_timeline.h"
#include "ui/activity/activity_screen.h"
#include "ui/activity/activity_week_heatmap.h"
#include "ui/home/home_screen.h"
#include "ui/transmitters/transmitter_screen.h"
#include "ui_bench_main.h"

namespace {

// The benchmarks share one fixed end time and, through denseLog(), logs that are written and
// loaded once per channel count, before the timed loops. Screen benchmarks hand such a log over in
// an AppContext and time refresh(), render() or select(). Timeline and heat map benchmarks give
// the widgets generated data and call paintOn() on an image from canvas(). Where two of them paint
// the same widget, the difference lies in what the loop changes first: the clock, the profile or
// the pointer position.
const Timestamp kEnd = addSeconds(activityfixture::start(), 7 * 86400);

// The clock stands still at kEnd, so the age of the logged data is the same in every iteration and
// on every day the benchmark is run.
WallClock clock() {
    return [] { return kEnd; };
}

// A dense log of `channels` channels and 2,000 transmitters, loaded by the real log.
ActivityLog& denseLog(int channels) {
    // Declared before logs so that it is destroyed after them: the folder is still there while the
    // logs are torn down.
    static QTemporaryDir dir;
    static std::map<int, std::unique_ptr<ActivityLog>> logs;
    // A new channel count inserts a null pointer, which the block below fills. Later calls with
    // the same count return the same log, so benchmarks using 600 channels share one object. The
    // returned reference stays valid when other counts are added, because the map holds pointers.
    auto& slot = logs[channels];
    if (!slot) {
        const QString path = dir.filePath(QStringLiteral("dense-%1.json").arg(channels));
        writeFileAtomically(
            path, *encodeActivity(activityfixture::denseActivity(channels, 2000, kEnd, 5)));
        slot = std::make_unique<ActivityLog>(path, ActivityEnvironment{},
                                             std::make_unique<Notifier>());
    }
    return *slot;
}

// The image has size times dpr pixels, but painters on it work in logical units: 1100 x 34 at
// ratio 2 gives 2200 x 68 pixels, still addressed as 1100 x 34.
QImage canvas(QSize size, double dpr) {
    QImage image(size * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    image.fill(Qt::white);
    return image;
}

void ActivityRefresh(benchmark::State& state) {
    AppContext ctx;
    ctx.activityLog = &denseLog(static_cast<int>(state.range(0)));
    ActivityScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    // The screen is built once outside the loop, so only the refresh of an existing screen is
    // timed.
    for (auto _ : state) {
        screen.refresh();
    }
}
BENCHMARK(ActivityRefresh)->Arg(600)->Arg(5000)->Unit(benchmark::kMillisecond);

void ActivityFirstShow(benchmark::State& state) {
    AppContext ctx;
    ctx.activityLog = &denseLog(static_cast<int>(state.range(0)));
    const double dpr = static_cast<double>(state.range(1));
    QImage image = canvas({1100, 720}, dpr);
    for (auto _ : state) {
        // Built inside the loop, so construction, the first layout, the painting and the
        // destruction at the end of the body all count.
        ActivityScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
        screen.resize(1100, 720);
        screen.render(&image);
    }
}
BENCHMARK(ActivityFirstShow)
    ->Args({600, 1})
    ->Args({5000, 1})
    ->Args({600, 2})
    ->Unit(benchmark::kMillisecond);

// Half a million transmissions of 0.1 s, one every 0.17 s, so neighbours are 0.07 s apart and
// never overlap. They span 500,000 x 0.17 = 85,000 s: the first starts 86,400 s before kEnd and
// the last about 1,400 s before it, so the whole set lies within the final day.
std::vector<Transmission> busyDay() {
    std::vector<Transmission> ts;
    ts.reserve(500'000);
    for (int i = 0; i < 500'000; ++i) {
        const Timestamp s = addSeconds(kEnd, -86400.0 + i * 0.17);
        ts.push_back({s, addSeconds(s, 0.1)});
    }
    return ts;
}

// The first paint, or a paint after the clock has moved on: the coverage is worked out anew.
void TimelinePaint(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    // Shared with the clock lambda below, so moving this value in the loop moves the time the
    // timeline sees without setting the clock again.
    auto now = std::make_shared<Timestamp>(kEnd);
    DayTimeline timeline;
    timeline.setClock([now] { return *now; }, QTimeZone::utc());
    timeline.setTransmissions(busyDay(), Qt::blue);
    QImage image = canvas({1100, 34}, dpr);
    for (auto _ : state) {
        *now = addSeconds(*now, 1);
        QPainter p(&image);
        timeline.paintOn(p, 1100, 34, dpr);
    }
}
BENCHMARK(TimelinePaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The same picture again (a scroll, an expose): the kept coverage.
void TimelineRepaint(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    DayTimeline timeline;
    timeline.setClock(clock(), QTimeZone::utc());
    timeline.setTransmissions(busyDay(), Qt::blue);
    QImage image = canvas({1100, 34}, dpr);
    // Nothing is painted before the loop, so the very first iteration still includes the first
    // paint; the following ones repeat it with the same clock and data.
    for (auto _ : state) {
        QPainter p(&image);
        timeline.paintOn(p, 1100, 34, dpr);
    }
}
BENCHMARK(TimelineRepaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// One value for each hour of a week, 7 x 24 = 168. Every eleventh cell, starting with 0, is left
// as constructed; the others scatter between 0 and 0.99 in a repeatable pattern: cell 1 gets 0.37,
// cell 2 gets 0.74 and cell 3 gets 0.11 (111 modulo 100).
WeekProfile busyWeek() {
    WeekProfile p(168);
    for (int i = 0; i < 168; ++i) {
        if (i % 11 != 0) {
            p[i] = (i * 37 % 100) / 100.0;
        }
    }
    return p;
}

void HeatmapPaint(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    WeekHeatmap map;
    map.setClock(clock(), QTimeZone::utc());
    map.setProfile(busyWeek(), Qt::darkYellow);
    map.resize(560, 240);
    QImage image = canvas(map.size(), dpr);
    for (auto _ : state) {
        QPainter p(&image);
        map.paintOn(p);
    }
}
BENCHMARK(HeatmapPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// New data: the grid is drawn anew.
void HeatmapFirstPaint(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    WeekHeatmap map;
    map.setClock(clock(), QTimeZone::utc());
    map.resize(560, 240);
    // Made once outside the loop, so the cost of generating the values is not mixed with setting
    // and painting them.
    const WeekProfile week = busyWeek();
    QImage image = canvas(map.size(), dpr);
    for (auto _ : state) {
        map.setProfile(week, Qt::darkYellow);
        QPainter p(&image);
        map.paintOn(p);
    }
}
BENCHMARK(HeatmapFirstPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// A pointer move onto another cell and the repaint it causes.
void HeatmapHover(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    WeekHeatmap map;
    map.setClock(clock(), QTimeZone::utc());
    map.setProfile(busyWeek(), Qt::darkYellow);
    map.resize(560, 240);
    QImage image = canvas(map.size(), dpr);
    int n = 0;
    for (auto _ : state) {
        // Steps through 24 positions along one line, x from 40 to 40 + 23 x 21.5 = 534.5, which
        // stays inside the 560-wide widget, then starts again at 40.
        const QPointF at(40 + (n++ % 24) * 21.5, 100);
        QMouseEvent move(QEvent::MouseMove, at, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        // sendEvent delivers at once, so the widget has handled the move before paintOn() runs; a
        // posted event would wait for an event loop.
        QApplication::sendEvent(&map, &move);
        QPainter p(&image);
        map.paintOn(p);
    }
}
BENCHMARK(HeatmapHover)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void TransmittersRefresh(benchmark::State& state) {
    AppContext ctx;
    ctx.activityLog = &denseLog(600);
    TransmittersScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    screen.setShowAll(true);
    for (auto _ : state) {
        screen.refresh();
    }
}
BENCHMARK(TransmittersRefresh)->Unit(benchmark::kMillisecond);

// Choosing another transmitter on each turn: the list again and a fresh detail pane.
void TransmittersSwitch(benchmark::State& state) {
    AppContext ctx;
    ctx.activityLog = &denseLog(600);
    TransmittersScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    screen.setShowAll(true);
    const auto& all = ctx.activityLog->transmitters().all();
    // Needs at least two transmitters in the log; the fixture is asked for 2,000. The ids are
    // copied, so the loop does not depend on the map's iterators.
    const QUuid ids[2] = {all.begin()->first, std::next(all.begin())->first};
    int n = 0;
    for (auto _ : state) {
        screen.select(ids[n++ % 2]);
        // No event loop runs between iterations, so widgets released with deleteLater() would pile
        // up without this call. Their deletion is part of the measured time.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(TransmittersSwitch)->Unit(benchmark::kMillisecond);

void HomeRefresh(benchmark::State& state) {
    AppContext ctx;
    ctx.activityLog = &denseLog(5000);
    HomeScreen screen(ctx, nullptr, clock(), QTimeZone::utc());
    screen.resize(1100, 720);
    for (auto _ : state) {
        screen.refresh();
        // As in TransmittersSwitch, clears out deferred deletions that would otherwise build up
        // from one refresh to the next.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
BENCHMARK(HomeRefresh)->Unit(benchmark::kMillisecond);

}  // namespace

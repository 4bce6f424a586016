// SPDX-License-Identifier: MIT
// The station screens' main-thread costs. Counters:
//   scope: "core_percent_at_20fps" = the thread CPU time of one 1100 x 720 frame at device-pixel
//          ratio 2, times 20 a second, as a share of one core (goal at most 5 %): a frame as
//          the scope repaints it (what changed), and a whole one for comparison;
//          "repainted_share" is the part of the scope a frame repaints.
//   overview: the time of one poll's update of 12 rows and 10 strips (goal at most 2 ms).
//   stall: the longest gap of a 1 ms timer while the screen's tabs wait on a slow station
//          (goal at most 16 ms), also printed; "longest_busy_ms" is the main thread's own CPU
//          time in the longest such gap, which on a loaded machine tells the work apart from
//          waiting for a core.
#include <chrono>
#include <cstdio>
#include <ctime>

#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "core/common/json_coding.h"
#include "core/platform/null_audio_backend.h"
#include "core/platform/preference_store.h"
#include "core/station/remote_listener.h"
#include "core/station/station_store.h"
#include "fake_station.h"
#include "scoped_env.h"
#include "station_fakes.h"
#include "station_scenes.h"
#include "station_test_support.h"
#include "ui/station/remote_scope.h"
#include "ui/station/station_overview.h"
#include "ui/station/station_screen.h"
#include "ui_test_app.h"

namespace {

using stationtest::spin;

double threadSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

using stationtest::waitFor;

// A store paired with a fake station that shows the richer scene.
struct Bench {
    Bench() {
        uiTestApp();
        const long long now = QDateTime::currentSecsSinceEpoch();
        station.setLive(stationscenes::live(now));
        station.setHistory(stationscenes::history(now));
        station.setClips(stationscenes::clips(now));
        StationStore::Setup setup;
        setup.preferences = &preferences;
        setup.supportFolder = QString::fromStdString(dir.path());
        setup.tokens = std::make_unique<stationtest::MemoryVault>();
        setup.notifier = &notifier;
        setup.discovery = false;
        setup.listener.audioBackend = [] { return std::make_unique<NullAudioBackend>(); };
        setup.listener.recordingsFolder = QString::fromStdString(dir.path());
        setup.listener.preferences = &preferences;
        store = std::make_unique<StationStore>(std::move(setup));
        auto result = stationtest::await<PairedStation>([&](auto done) {
            store->pair(QStringLiteral("127.0.0.1"), station.port(), QStringLiteral("123456"),
                        &context, done);
        });
        paired = result.ok() ? result.value() : PairedStation{};
        waitFor([&] { return store->live().count(paired.id) > 0; });
    }
    testsupport::TempDir dir;
    PreferenceStore preferences{QString::fromStdString(dir.file("preferences.json"))};
    stationtest::RecordingNotifier notifier;
    QObject context;
    fakestation::FakeStation station;
    std::unique_ptr<StationStore> store;
    PairedStation paired;
};

// `whole`: every frame paints the whole scope (as when it is rendered into a picture); else a
// frame is what the scope's throttled repaint does: bring its pictures up to date and paint the
// part that changed.
void scopeFrames(benchmark::State& state, bool whole) {
    Bench bench;
    bench.store->listen(bench.paired, std::nullopt, std::nullopt);
    RemoteListener* listener = bench.store->listener();
    waitFor([&] { return listener->waterfallRevision() > 100; }, 20000);
    RemoteScope scope(listener);
    scope.resize(1100, 720);
    QImage frame(2200, 1440, QImage::Format_ARGB32_Premultiplied);
    frame.setDevicePixelRatio(2);
    {
        QPainter painter(&frame);
        scope.render(&painter);
    }
    int revision = listener->waterfallRevision();
    double painting = 0;
    double area = 0;
    for (auto _ : state) {
        // A new waterfall row per frame, as the stream brings them.
        state.PauseTiming();
        waitFor([&] { return listener->waterfallRevision() != revision; }, 1000);
        revision = listener->waterfallRevision();
        state.ResumeTiming();
        // Thread CPU time, so other programs on a busy machine do not count.
        const double before = threadSeconds();
        QPainter painter(&frame);
        if (whole) {
            scope.render(&painter);
            area += 1;
        } else {
            const QRegion dirty = scope.prepareFrame(2);
            if (!dirty.isEmpty()) {
                scope.render(&painter, QPoint(), dirty);
            }
            for (const QRect& piece : dirty) {
                area += double(piece.width()) * piece.height() / (1100.0 * 720.0);
            }
        }
        painter.end();
        painting += threadSeconds() - before;
    }
    const double frames = double(std::max<int64_t>(1, state.iterations()));
    state.counters["core_percent_at_20fps"] = painting / frames * 20 * 100;
    state.counters["repainted_share"] = area / frames;
    bench.store->stopListening();
}

void BM_ScopeFrame(benchmark::State& state) {
    scopeFrames(state, false);
}
BENCHMARK(BM_ScopeFrame)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void BM_ScopeWholeFrame(benchmark::State& state) {
    scopeFrames(state, true);
}
BENCHMARK(BM_ScopeWholeFrame)->Unit(benchmark::kMillisecond)->Iterations(60)->UseRealTime();

void BM_OverviewPollUpdate(benchmark::State& state) {
    uiTestApp();
    const long long now = QDateTime::currentSecsSinceEpoch();
    const StationLive a = StationLive::fromJson(json_coding::Json::parse(stationscenes::live(now)));
    const StationLive b =
        StationLive::fromJson(json_coding::Json::parse(stationscenes::live(now + 3)));
    PairedStation station;
    station.id = QStringLiteral("bench");
    StationOverview overview(nullptr, station, &a);
    overview.resize(1100, 600);
    overview.show();
    QCoreApplication::processEvents();
    bool flip = false;
    for (auto _ : state) {
        overview.setLive(flip ? &a : &b);
        flip = !flip;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    }
}
BENCHMARK(BM_OverviewPollUpdate)->Unit(benchmark::kMillisecond);

void BM_MainThreadStallWithSlowStation(benchmark::State& state) {
    Bench bench;
    // Every answer now takes 400 ms: the polls, the log and the recordings wait on it.
    for (const char* endpoint : {"GET /api/live", "GET /api/history", "GET /api/clips"}) {
        bench.station.always(endpoint, fakestation::Scripted(200, "{}", "application/json", {},
                                                             std::chrono::milliseconds(400)));
    }
    bench.store->start();
    StationScreen screen(bench.store.get(), bench.paired.id);
    screen.resize(1100, 720);
    screen.show();
    // The window's first paint (fonts found, the backing store mapped) is the program's start,
    // not a station's slowness.
    spin(500);
    double worst = 0;
    double worstBusy = 0;
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        qint64 last = clock.elapsed();
        QTimer tick;
        tick.setInterval(1);
        double lastCpu = threadSeconds();
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const qint64 t = clock.elapsed();
            const double cpu = threadSeconds();
            worstBusy = std::max(worstBusy, (cpu - lastCpu) * 1e3);
            worst = std::max(worst, double(t - last));
            last = t;
            lastCpu = cpu;
        });
        tick.start();
        for (StationTab tab : {StationTab::activity, StationTab::recordings, StationTab::alerts,
                               StationTab::live, StationTab::activity}) {
            screen.setTab(tab);
            spin(600);
        }
        tick.stop();
    }
    state.counters["longest_stall_ms"] = worst;
    state.counters["longest_busy_ms"] = worstBusy;
    std::printf("longest main-thread stall while the station answers slowly: %.1f ms\n", worst);
}
BENCHMARK(BM_MainThreadStallWithSlowStation)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();

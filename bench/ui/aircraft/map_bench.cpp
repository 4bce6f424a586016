// SPDX-License-Identifier: MIT
// The aircraft map at 760 x 640 with 200 aircraft, labels and 400-point trails, at DPR 1 and 2:
// a frame from the cached layers, an update where every trail gains a point, a full rebuild after
// a zoom step; and unpacking the compiled-in base map.
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "../../../tests/support/monitor_fixtures.h"
#include "ui/aircraft/aircraft_map_model.h"
#include "ui/aircraft/map_basemap_rules.h"
#include "ui/aircraft/map_view.h"
#include "ui_bench_main.h"

// Each map benchmark builds its own Scene, whose constructor has already drawn one frame, so that
// first drawing stays out of the timed loop. The loops differ in what they change before calling
// frame(): nothing, the aircraft passed through the model, the zoom, or the layers through
// invalidateLayers(). The benchmark argument becomes the image's device-pixel ratio. Unpacking
// needs no Scene and reads the linked-in bytes directly.
extern const unsigned char kBaseMapData[];
extern const std::size_t kBaseMapSize;

namespace {

const Aircraft::Date kNow = Aircraft::Date(std::chrono::seconds(1'800'000'000));

struct Scene {
    explicit Scene(double dpr)
        : image(QSize(760, 640) * dpr, QImage::Format_ARGB32_Premultiplied), model(view) {
        MapView::setAnimationsEnabled(false);
        image.setDevicePixelRatio(dpr);
        view.resize(760, 640);
        aircraft = monitorfixture::aircraftAround(200, 399, kNow);
        model.update(aircraft, aircraft[5].icao, 0);
        frame();
    }
    void frame() {
        QPainter p(&image);
        view.renderFrame(p);
    }
    QImage image;
    // Has to stay above model, which is constructed from it: members are built in this order and
    // destroyed in reverse, so the view outlives the model.
    MapView view;
    AircraftMapModel model;
    std::vector<Aircraft> aircraft;
};

void BM_MapFrame(benchmark::State& state) {
    Scene scene(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        scene.frame();
        benchmark::DoNotOptimize(scene.image.constBits());
    }
}
BENCHMARK(BM_MapFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_MapEveryTrailGainsAPoint(benchmark::State& state) {
    Scene scene(static_cast<double>(state.range(0)));
    for (auto _ : state) {
        // Growing the trails is kept out of the measurement; only the model update and the frame
        // count.
        state.PauseTiming();
        for (Aircraft& a : scene.aircraft) {
            const Aircraft::Coordinate last = a.trail.back();
            a.trail.push_back({last.lat + 0.002, last.lon + 0.003});
            // The aircraft's own position moves with the new trail point, so the two agree when
            // the model reads them.
            a.latitude = a.trail.back().lat;
            a.longitude = a.trail.back().lon;
        }
        state.ResumeTiming();
        scene.model.update(scene.aircraft, scene.aircraft[5].icao, 0);
        scene.frame();
    }
}
// Trails grow by one point per iteration and are not cut back here, so the fixed count makes each
// run end with trails 200 points longer, however fast the machine is.
BENCHMARK(BM_MapEveryTrailGainsAPoint)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(200);

void BM_MapRebuildAfterZoom(benchmark::State& state) {
    Scene scene(static_cast<double>(state.range(0)));
    bool in = true;
    for (auto _ : state) {
        // The two factors cancel, so every second iteration returns to the starting zoom instead
        // of drifting towards a limit.
        scene.view.zoomBy(in ? 1.4142 : 1 / 1.4142);
        in = !in;
        scene.frame();
    }
}
BENCHMARK(BM_MapRebuildAfterZoom)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_MapWorldRebuild(benchmark::State& state) {
    Scene scene(static_cast<double>(state.range(0)));
    scene.view.zoomBy(1e-9);  // the whole world: every line of the base map
    for (auto _ : state) {
        scene.view.invalidateLayers();
        scene.frame();
    }
}
BENCHMARK(BM_MapWorldRebuild)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_BaseMapUnpack(benchmark::State& state) {
    // fromRawData does not copy; this works because the array has static storage and outlives the
    // QByteArray.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(kBaseMapData),
                                                     static_cast<qsizetype>(kBaseMapSize));
    size_t points = 0;
    for (auto _ : state) {
        QString error;
        auto map = basemap::unpack(bytes, &error);
        // A failed unpack shows up as a points counter of 0.
        points = map ? map->points.size() : 0;
        benchmark::DoNotOptimize(map);
    }
    state.counters["resource_bytes"] = static_cast<double>(kBaseMapSize);
    state.counters["points"] = static_cast<double>(points);
}
BENCHMARK(BM_BaseMapUnpack)->Unit(benchmark::kMillisecond);

}  // namespace

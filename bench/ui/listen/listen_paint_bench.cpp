// SPDX-License-Identifier: MIT
// One spectrum frame per iteration through the real engine (listening on the emulated receiver),
// then the views painted into an image as the window would: spectrum and waterfall together,
// and each layer alone. Sizes are the card's in a 1100 x 720 window (1068 x 194 and 1068 x 291).
#include <cmath>
#include <memory>
#include <random>
#include <string>

#include <QFile>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "core/radio/radio_settings.h"
#include "msi_emulator.h"
#include "radio_engine_test_access.h"
#include "ui/design/theme.h"
#include "ui/listen/spectrum_view.h"
#include "ui/listen/trace_raster.h"
#include "ui/listen/waterfall_view.h"
#include "ui_bench_main.h"

namespace {

// The view benchmarks share one engine, which fixture() builds on first use together with 16
// prepared spectrum frames. Each iteration calls frame() to deliver the next of them through the
// engine, then renders the widgets attached to it into images from target(). The two TraceRaster
// benchmarks go round engine and widgets and pass a curve from wave() straight to the raster. When
// the run is over, the hook at the end stops the engine and destroys it.
constexpr int kWidth = 1068;
constexpr int kSpectrumHeight = 194;
constexpr int kWaterfallHeight = 291;

struct Fixture {
    std::unique_ptr<RadioEngine> engine;
    std::vector<std::vector<float>> frames;
    size_t next = 0;

    Fixture() {
        // Done before the engine is created, so settings saved by an earlier run cannot change
        // what is measured.
        QFile::remove(Settings::filePath());
        msiemu::SceneFile file;
        std::string error;
        msiemu::parseSceneFile(std::string(SONDRELIX_SCENES_DIR) + "/demo.scene", &file, &error);
        // The scene has to be in place before refreshDevices() looks for receivers, and that has
        // to come before listen().
        msiemu::applySceneFile(file);
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = 1 << 22;
        engine = std::make_unique<RadioEngine>(std::move(env));
        engine->refreshDevices();
        engine->listen(104'900'000.0, QStringLiteral("fm"), DemodMode::wfm);
        // The fixed seed gives the same noise in every run, so results can be compared.
        std::mt19937 rng(7);
        std::normal_distribution<float> noise(-95.0f, 3.0f);
        for (int f = 0; f < 16; ++f) {
            std::vector<float> s(4096);
            for (size_t i = 0; i < s.size(); ++i) {
                // Noise around -95 with a bell-shaped peak in the middle: bin 2048 is raised by 40
                // to about -55, while 40 bins to either side the rise is down to 40/e, about 14.7.
                s[i] =
                    noise(rng)
                    + 40.0f * std::exp(-std::pow((static_cast<float>(i) - 2048.0f) / 40.0f, 2.0f));
            }
            frames.push_back(std::move(s));
        }
    }
    void frame() {
        // Wraps round after the sixteenth frame. The position carries over between benchmarks,
        // since they share the fixture.
        RadioEngineTestAccess(*engine).deliverFrameNow(frames[next++ % frames.size()], -50.0f);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

// Takes a logical size and allocates the pixels for it: 1068 x 194 at ratio 2 becomes 2136 x 388.
QImage target(int w, int h, double dpr) {
    QImage image(static_cast<int>(w * dpr), static_cast<int>(h * dpr),
                 QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    return image;
}

void BM_SpectrumAndWaterfall(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    Fixture& f = fixture();
    SpectrumView spectrum(*f.engine, false);
    WaterfallView waterfall(*f.engine, false);
    forceTheme(&spectrum, true);
    forceTheme(&waterfall, true);
    spectrum.resize(kWidth, kSpectrumHeight);
    waterfall.resize(kWidth, kWaterfallHeight);
    QImage top = target(kWidth, kSpectrumHeight, dpr);
    QImage bottom = target(kWidth, kWaterfallHeight, dpr);
    for (auto _ : state) {
        f.frame();
        // DrawChildren leaves out the window background, so the ground is filled by hand;
        // otherwise the previous frame's trace would show through wherever the view does not
        // paint.
        top.fill(Theme::dark().scope);
        spectrum.render(&top, QPoint(), QRegion(), QWidget::DrawChildren);
        waterfall.render(&bottom, QPoint(), QRegion(), QWidget::DrawChildren);
        benchmark::DoNotOptimize(top.constBits());
    }
}
BENCHMARK(BM_SpectrumAndWaterfall)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_SpectrumOnly(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    Fixture& f = fixture();
    SpectrumView spectrum(*f.engine, false);
    forceTheme(&spectrum, true);
    spectrum.resize(kWidth, kSpectrumHeight);
    QImage top = target(kWidth, kSpectrumHeight, dpr);
    for (auto _ : state) {
        f.frame();
        top.fill(Theme::dark().scope);
        spectrum.render(&top, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}
BENCHMARK(BM_SpectrumOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_WaterfallOnly(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    Fixture& f = fixture();
    WaterfallView waterfall(*f.engine, false);
    waterfall.resize(kWidth, kWaterfallHeight);
    QImage bottom = target(kWidth, kWaterfallHeight, dpr);
    for (auto _ : state) {
        f.frame();
        waterfall.render(&bottom, QPoint(), QRegion(), QWidget::DrawChildren);
    }
}
BENCHMARK(BM_WaterfallOnly)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The trace layers alone: fill and line over a plain ground, then the glow scaled up over it.
std::vector<float> wave(int w, int h, float period) {
    // One height per column, swinging around the middle between 0.1 h and 0.9 h; for h = 194 that
    // is 19.4 to 174.6. The last parameter is the phase step in radians per column, so 0.05
    // repeats about every 126 columns.
    std::vector<float> ys(static_cast<size_t>(w));
    for (int i = 0; i < w; ++i) {
        ys[static_cast<size_t>(i)] = h * (0.5f + 0.4f * std::sin(i * period));
    }
    return ys;
}

void BM_TraceRaster(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    // Real pixels here, unlike the view benchmarks: the raster gets images with no device-pixel
    // ratio set, and the ratio goes to paintTrace() separately.
    const int w = static_cast<int>(kWidth * dpr);
    const int h = static_cast<int>(kSpectrumHeight * dpr);
    const std::vector<float> ys = wave(w, h, 0.05f);
    TraceRaster raster;
    QImage ground(w, h, QImage::Format_RGB32);
    ground.fill(Theme::dark().scope);
    // The fill is set up once from the ground, so its cost stays outside the loop that paints the
    // trace.
    raster.setFill(ground, QColor(0, 200, 180, 80), QColor(40, 90, 255, 5));
    QImage image;
    for (auto _ : state) {
        raster.paintTrace(image, ground, ys, QColor(0, 200, 180), dpr);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_TraceRaster)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_Glow(benchmark::State& state) {
    const double dpr = static_cast<double>(state.range(0));
    const int w = static_cast<int>(kWidth * dpr);
    const int h = static_cast<int>(kSpectrumHeight * dpr);
    // The glow curve has a quarter of the width and height, rounded down: 267 x 48 at ratio 1. Its
    // phase step is four times that of BM_TraceRaster, so the same number of waves fits across the
    // picture.
    const std::vector<float> ys = wave(w / 4, h / 4, 0.2f);
    TraceRaster raster;
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Theme::dark().scope);
    for (auto _ : state) {
        raster.paintGlow(ys, w / 4, h / 4, 1.5);
        // Works on what paintGlow() has just drawn at the small size and puts it on the full-size
        // image, so the two calls belong in this order.
        raster.addGlow(image, QColor(0, 200, 180, 150));
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Glow)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The initialiser runs before main, which registers the hook in time. Stopping the engine here
// matters because the fixture is a function static and would otherwise keep it until the process
// exits.
const bool kHooks = setUiBenchHooks({.afterRun = [] {
    fixture().engine->stop();
    fixture().engine.reset();
}});

}  // namespace

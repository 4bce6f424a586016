// SPDX-License-Identifier: MIT
// Painting the frequency read-out and the signal meter, which repaint on every retune and every
// level update while listening. Offscreen, into an image at 2x.
#include <memory>

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "ui/design/hero_frequency.h"
#include "ui/design/icons.h"
#include "ui/design/recording_dot.h"
#include "ui/design/signal_meter.h"
#include "ui_bench_main.h"

namespace {

std::unique_ptr<RadioEngine> makeEngine() {
    RadioEngine::Environment env;
    env.audioBackend = std::make_unique<NullAudioBackend>();
    env.startPlugMonitor = false;
    env.ringFloats = size_t{1} << 16;
    return std::make_unique<RadioEngine>(std::move(env));
}

void paintInto(QWidget& widget, QImage& image) {
    image.fill(Qt::transparent);
    widget.render(&image);
}

void BM_HeroFrequencyPaint(benchmark::State& state) {
    auto engine = makeEngine();
    HeroFrequency hero(*engine);
    hero.resize(hero.sizeHint());
    QImage image(hero.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    double hz = 104'900'000;
    for (auto _ : state) {
        hz += 100'000;  // a new frequency every frame, as while scrolling
        engine->setFrequency(hz);
        paintInto(hero, image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HeroFrequencyPaint)->Unit(benchmark::kMicrosecond);

// The paint alone, at a fixed frequency (a repaint for another reason, such as a theme change).
void BM_HeroFrequencyRepaint(benchmark::State& state) {
    auto engine = makeEngine();
    HeroFrequency hero(*engine);
    hero.resize(hero.sizeHint());
    QImage image(hero.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    for (auto _ : state) {
        paintInto(hero, image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_HeroFrequencyRepaint)->Unit(benchmark::kMicrosecond);

void BM_SignalMeterPaint(benchmark::State& state) {
    SignalMeter meter(nullptr, int(state.range(0)));
    meter.resize(meter.sizeHint());
    QImage image(meter.size() * 2, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(2);
    float snr = 0;
    for (auto _ : state) {
        snr = snr >= 40 ? 0 : snr + 3;
        meter.setSnr(snr);
        paintInto(meter, image);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_SignalMeterPaint)->Arg(20)->Arg(40)->Unit(benchmark::kMicrosecond);

// A row's glyphs: the same symbol at the same size on every repaint, at 1x and 2x.
void BM_GlyphPaint(benchmark::State& state) {
    const double dpr = double(state.range(0));
    QImage image(QSize(24, 24) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    for (auto _ : state) {
        QPainter p(&image);
        Icons::paint(p, QRectF(2, 2, 19.2, 19.2), u"speaker.wave.2.fill", QColor(0x0f, 0x9d, 0x9a));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_GlyphPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The meter jumps instead of fading.
const bool kHooks =
    setUiBenchHooks({.withApplication = [] { RecordingDot::setAnimationsEnabled(false); }});

}  // namespace

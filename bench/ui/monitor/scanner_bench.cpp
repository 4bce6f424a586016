// SPDX-License-Identifier: MIT
// A scanner refresh with 2,000 signals and eight 20 MHz strips (4,000 cells each): the pure
// rules alone, the screen taking the new state, and painting the whole screen at DPR 1 and 2.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "../../../tests/ui/monitor/monitor_fixtures.h"
#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "ui/design/design_system.h"
#include "ui/monitor/scanner_rules.h"
#include "ui/monitor/scanner_screen.h"

namespace {

// All three benchmarks start from the same generated signals and panoramas. The rules run on a
// bare Fixture; the other two use ScreenFixture, which adds an engine and a screen and presents
// the data once before any timing. Unlike benchmarks that register hooks, this program has its own
// main, which sets up Qt and the design system before the first widget is made.
const Timestamp kNow = fromUnixSeconds(1'800'000'000);

struct Fixture {
    Fixture() {
        monitorfixture::scanResults(2'000, 8, kNow, &found, &panoramas);
        for (const BandPanorama& p : panoramas) {
            // Every generated band is marked as chosen, so bandRows() and the screen get the full
            // set.
            chosen.insert(p.presetID);
        }
    }
    std::vector<ActiveSignal> found;
    std::vector<BandPanorama> panoramas;
    std::set<QString> chosen;
};

void BM_ScannerRules(benchmark::State& state) {
    Fixture f;
    for (auto _ : state) {
        auto rows = scanrules::listedSignals(f.found, scanrules::Sort::recent, false);
        auto bands = scanrules::bandRows(f.panoramas, f.chosen, f.found, 150e6);
        auto subtitle = scanrules::subtitle(true, 150e6, 3, scanrules::countedSignals(f.found));
        benchmark::DoNotOptimize(rows.data());
        benchmark::DoNotOptimize(bands.data());
        benchmark::DoNotOptimize(subtitle);
    }
}
BENCHMARK(BM_ScannerRules)->Unit(benchmark::kMillisecond);

// The base class is complete before this constructor runs, so present() already finds the signals,
// panoramas and chosen bands filled in.
struct ScreenFixture : Fixture {
    ScreenFixture() {
        RadioEngine::Environment env;
        env.audioBackend = std::make_unique<NullAudioBackend>();
        env.startPlugMonitor = false;
        env.ringFloats = 1u << 16;
        radio = std::make_unique<RadioEngine>(std::move(env));
        screen = std::make_unique<ScannerScreen>(*radio, [] { return kNow; });
        screen->resize(1100, 720);
        present();
    }
    void present() {
        screen->present(ScannerScreen::State{true, false, false, found, panoramas, 150e6, 3, 12,
                                             chosen, 7'200'000});
    }
    // Declared before screen, which holds on to the engine it is given: the screen is destroyed
    // first.
    std::unique_ptr<RadioEngine> radio;
    std::unique_ptr<ScannerScreen> screen;
};

void BM_ScannerPresent(benchmark::State& state) {
    ScreenFixture f;
    for (auto _ : state) {
        // A new poll: every signal seen again.
        state.PauseTiming();
        // Moves each time on by a quarter of a second outside the timing, so the screen never
        // receives the same state twice.
        for (ActiveSignal& s : f.found) {
            s.lastSeen = addSeconds(s.lastSeen, 0.25);
        }
        state.ResumeTiming();
        f.present();
    }
}
BENCHMARK(BM_ScannerPresent)->Unit(benchmark::kMillisecond);

void BM_ScannerPaint(benchmark::State& state) {
    ScreenFixture f;
    const double dpr = static_cast<double>(state.range(0));
    QImage image(QSize(1100, 720) * dpr, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(dpr);
    // One untimed render first, so layout and other first-paint work does not count.
    f.screen->render(&image);
    for (auto _ : state) {
        f.screen->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ScannerPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed; this
    // lets the program run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    installDesignSystem(app);
    // Takes the benchmark flags out of argv, after QApplication has removed its own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// SPDX-License-Identifier: MIT
// A scanner refresh with 2,000 signals and eight 20 MHz strips (4,000 cells each): the pure
// rules alone, the screen taking the new state, painting our own drawing (the band strips and
// the rows of the signal list on screen) apart from the stock widgets, and painting the whole
// screen, at DPR 1 and 2.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include "../../../tests/support/monitor_fixtures.h"
#include "core/engine/radio_engine.h"
#include "core/platform/null_audio_backend.h"
#include "ui/scanner/scanner_band_map.h"
#include "ui/scanner/scanner_panorama_row.h"
#include "ui/scanner/scanner_rules.h"
#include "ui/scanner/scanner_screen.h"
#include "ui/scanner/scanner_signal_list.h"
#include "ui_bench_main.h"

namespace {

const Timestamp kNow = fromUnixSeconds(1'800'000'000);

struct Fixture {
    Fixture() {
        monitorfixture::scanResults(2'000, 8, kNow, &found, &panoramas);
        for (const BandPanorama& p : panoramas) {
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
        // Shown (offscreen), so the layouts give the strips and the list their real sizes.
        screen->show();
        QApplication::processEvents();
    }
    void present() {
        screen->present(ScannerScreen::State{true, false, false, found, panoramas, 150e6, 3, 12,
                                             chosen, 7'200'000});
    }
    std::unique_ptr<RadioEngine> radio;
    std::unique_ptr<ScannerScreen> screen;
};

void BM_ScannerPresent(benchmark::State& state) {
    ScreenFixture f;
    for (auto _ : state) {
        // A new poll: every signal seen again.
        state.PauseTiming();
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
    f.screen->render(&image);
    for (auto _ : state) {
        f.screen->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_ScannerPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// Our own drawing, apart from the stock widgets around it: every strip of the band map (also
// those scrolled out of view), and the rows of the signal list that fit its viewport.
std::vector<QWidget*> ownDrawing(const ScannerScreen& screen, bool strips) {
    std::vector<QWidget*> out;
    if (strips) {
        for (ScannerPanoramaRow* row : screen.bandMap()->rows()) {
            out.push_back(row);
        }
    } else {
        out.push_back(screen.signalList()->viewport());
    }
    return out;
}

void paintWidgets(benchmark::State& state, bool strips) {
    ScreenFixture f;
    const double dpr = static_cast<double>(state.range(0));
    const std::vector<QWidget*> widgets = ownDrawing(*f.screen, strips);
    std::vector<QImage> images;
    for (QWidget* w : widgets) {
        images.emplace_back(w->size() * dpr, QImage::Format_ARGB32_Premultiplied);
        images.back().setDevicePixelRatio(dpr);
    }
    const auto paintAll = [&] {
        for (size_t i = 0; i < widgets.size(); ++i) {
            widgets[i]->render(&images[i]);
        }
    };
    paintAll();
    for (auto _ : state) {
        paintAll();
        benchmark::DoNotOptimize(images.back().constBits());
    }
    state.counters["widgets"] = static_cast<double>(widgets.size());
    state.counters["height"] = widgets.empty() ? 0 : widgets.back()->height();
}

void BM_ScannerStripsPaint(benchmark::State& state) {
    paintWidgets(state, true);
}
BENCHMARK(BM_ScannerStripsPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_ScannerRowsPaint(benchmark::State& state) {
    paintWidgets(state, false);
}
BENCHMARK(BM_ScannerRowsPaint)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

}  // namespace

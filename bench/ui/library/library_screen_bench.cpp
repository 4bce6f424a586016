// SPDX-License-Identifier: MIT
// The recordings screen over a library of 2,000 recordings with thumbnails, offscreen at the
// screen's share of a 1100 x 720 window: building and painting it, one search keystroke
// (refilter + repaint), one scroll frame, the longest stall of the main thread while it opens,
// and the memory it takes above the empty screen.
#include <cstdio>
#include <fstream>
#include <memory>

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>
#include <unistd.h>

#include "core/platform/null_audio_backend.h"
#include "ui/library/library_fixture.h"
#include "ui/library/library_screen.h"
#include "ui/library/thumbnail_cache.h"
#include "ui_bench_main.h"

namespace {

constexpr QSize kScreen(880, 720);
Library* g_library = nullptr;
Library* g_empty = nullptr;

std::unique_ptr<LibraryScreen> makeScreen(Library* library) {
    LibraryScreen::Services services;
    services.library = library;
    services.audio = std::make_unique<NullAudioBackend>();
    services.reveal = [](const QString&) {};
    services.openFolder = [](const QString&) {};
    auto screen = std::make_unique<LibraryScreen>(std::move(services));
    screen->resize(kScreen);
    screen->show();
    return screen;
}

void paint(QWidget* widget) {
    static QImage image(kScreen, QImage::Format_ARGB32_Premultiplied);
    widget->render(&image);
    benchmark::DoNotOptimize(image.constBits());
}

double residentMB() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * sysconf(_SC_PAGESIZE) / 1e6;
}

void BM_FirstPaint(benchmark::State& state) {
    for (auto _ : state) {
        auto screen = makeScreen(g_library);
        paint(screen.get());
        state.PauseTiming();
        screen.reset();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_FirstPaint)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SearchKeystroke(benchmark::State& state) {
    auto screen = makeScreen(g_library);
    paint(screen.get());
    // Typing "145.5" and back again, one key per iteration.
    const QString word = QStringLiteral("145.5");
    int at = 0;
    for (auto _ : state) {
        at = (at + 1) % (2 * word.size());
        const int length = at <= word.size() ? at : 2 * word.size() - at;
        screen->setQuery(word.left(length));
        paint(screen->listView()->viewport());
    }
}
BENCHMARK(BM_SearchKeystroke)->Unit(benchmark::kMillisecond);

void BM_ScrollFrame(benchmark::State& state) {
    auto screen = makeScreen(g_library);
    QListView* list = screen->listView();
    paint(screen.get());
    QScrollBar* bar = list->verticalScrollBar();
    for (auto _ : state) {
        const int next = bar->value() + 24;
        bar->setValue(next > bar->maximum() ? 0 : next);
        paint(list->viewport());
        state.PauseTiming();
        QCoreApplication::processEvents();  // pictures decoded meanwhile arrive
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ScrollFrame)->Unit(benchmark::kMillisecond);

// The longest gap between turns of the event loop from the moment the screen is asked for until
// its pictures have arrived: what a user would feel as a freeze. As in the window, the screen is
// built and shown in one turn and painted by the event loop. The first screen of a run also
// loads fonts, icons and styles, which the window has loaded before the library is opened:
// that opening is measured on its own.
double openStall() {
    QElapsedTimer clock;
    clock.start();
    qint64 last = 0;
    double longest = 0;
    QTimer probe;
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, (now - last) / 1e6);
        last = now;
    });
    probe.start();
    QCoreApplication::processEvents();
    last = clock.nsecsElapsed();
    auto screen = makeScreen(g_library);
    while (clock.elapsed() < 400) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    screen->thumbnails()->waitIdle();
    longest = std::max(longest, (clock.nsecsElapsed() - last) / 1e6);
    screen.reset();
    QCoreApplication::processEvents();
    return longest;
}

void BM_OpenStall(benchmark::State& state) {
    static const double first = openStall();
    double worst = 0;
    for (auto _ : state) {
        worst = std::max(worst, openStall());
    }
    state.counters["max_stall_ms"] = worst;
    state.counters["first_open_stall_ms"] = first;
}
BENCHMARK(BM_OpenStall)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_MemoryAboveEmpty(benchmark::State& state) {
    double above = 0;
    for (auto _ : state) {
        auto empty = makeScreen(g_empty);
        paint(empty.get());
        const double before = residentMB();
        auto full = makeScreen(g_library);
        // Scroll through everything so the picture cache fills to its limit.
        QScrollBar* bar = full->listView()->verticalScrollBar();
        for (int v = 0; v <= bar->maximum(); v += 300) {
            bar->setValue(v);
            paint(full->listView()->viewport());
            QCoreApplication::processEvents();
        }
        full->thumbnails()->waitIdle();
        QCoreApplication::processEvents();
        above = std::max(above, residentMB() - before);
    }
    state.counters["rss_MB_above_empty"] = above;
}
BENCHMARK(BM_MemoryAboveEmpty)->Unit(benchmark::kMillisecond)->Iterations(1);

// The libraries live in a scratch HOME the application sees from its start.
struct Scratch {
    QTemporaryDir folder;
    std::unique_ptr<Library> library;
    std::unique_ptr<Library> empty;
};
std::unique_ptr<Scratch> g_scratch;

const bool kHooks = setUiBenchHooks({
    .beforeApplication =
        [] {
            g_scratch = std::make_unique<Scratch>();
            const QByteArray home = g_scratch->folder.path().toUtf8();
            qputenv("HOME", home);
            qputenv("XDG_DATA_HOME", home + "/.local/share");
            qputenv("XDG_MUSIC_DIR", home + "/Music");
        },
    .withApplication =
        [] {
            g_scratch->library = std::make_unique<Library>(
                g_scratch->folder.filePath(QStringLiteral("library.json")), false);
            g_scratch->empty = std::make_unique<Library>(
                g_scratch->folder.filePath(QStringLiteral("empty.json")), false);
            libraryfixture::fill(*g_scratch->library, 2000);
            g_library = g_scratch->library.get();
            g_empty = g_scratch->empty.get();
        },
    .afterRun = [] { g_scratch.reset(); },
});

}  // namespace

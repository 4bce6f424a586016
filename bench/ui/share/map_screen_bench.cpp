// SPDX-License-Identifier: MIT
// The spectrum map screen over a full activity log (600 channels, the log's limit, in ten
// bands, heard in every hour of the week): one redraw (the summary built again and every
// control brought in line) and one paint of the whole screen. The screen redraws on every
// change of the log, which a running scan makes once per sweep, so a redraw must stay far below
// a frame (16 ms).

#include <random>

#include <QCoreApplication>
#include <QDir>
#include <QPixmap>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/common/atomic_file.h"
#include "core/platform/notifier.h"
#include "core/platform/preference_store.h"
#include "core/scanner/activity_file.h"
#include "core/scanner/activity_log.h"
#include "core/share/spectrum_share_settings.h"
#include "ui/share/spectrum_map_screen.h"
#include "ui_bench_main.h"

namespace {

ActivityStored fullLog() {
    ActivityStored log;
    std::mt19937 random(11);
    std::uniform_real_distribution<double> seconds(0, 300);
    const auto week = [&] {
        std::vector<double> w(168);
        for (double& v : w) {
            v = seconds(random);
        }
        return w;
    };
    QStringList ids;
    for (const char* id :
         {"air", "fm", "ham2m", "ham70", "hamhf", "marine", "pmr", "sw", "uhfbiz", "vhfbiz"}) {
        ids.append(QString::fromLatin1(id));
    }
    ids.append(QStringLiteral("*"));
    for (const QString& id : ids) {
        log.bands[id] = BandActivity{id, week(), week()};
    }
    const Timestamp start = fromUnixSeconds(1'740'000'000);
    for (int i = 0; i < ActivityLog::kMaxChannels; ++i) {
        ChannelActivity c;
        c.frequency = 30e6 + i * 12'500.0;
        c.presetID = ids[i % 10];
        c.mode = DemodMode::nfm;
        c.onAir = week();
        c.count = 3 + i % 50;
        c.firstHeard = addSeconds(start, (i % 300) * 86'400.0);
        c.lastHeard = c.firstHeard;
        log.channels[c.frequency] = c;
    }
    return log;
}

struct Fixture {
    QTemporaryDir dir;
    std::unique_ptr<ActivityLog> log;
    std::unique_ptr<PreferenceStore> store;
    std::unique_ptr<SpectrumShareSettings> share;
    std::unique_ptr<SpectrumMapScreen> screen;

    Fixture() {
        const QString path = dir.filePath(QStringLiteral("activity.json"));
        writeFileAtomically(path, encodeActivity(fullLog()).value_or(QByteArray()));
        log = std::make_unique<ActivityLog>(path);
        store = std::make_unique<PreferenceStore>(dir.filePath(QStringLiteral("prefs.json")));
        share = std::make_unique<SpectrumShareSettings>(*store);
        share->setGrid(QStringLiteral("JF96fc"));
        share->setEnabled(true);
        screen =
            std::make_unique<SpectrumMapScreen>(*log, *share, SpectrumMapScreen::Environment{});
        screen->resize(1100, 860);
        screen->show();
        QCoreApplication::processEvents();
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_MapScreenRedraw(benchmark::State& state) {
    SpectrumMapScreen& screen = *fixture().screen;
    for (auto _ : state) {
        screen.refreshNow();
        benchmark::DoNotOptimize(screen.summary().channels.size());
    }
}
BENCHMARK(BM_MapScreenRedraw)->Unit(benchmark::kMillisecond);

void BM_MapScreenPaint(benchmark::State& state) {
    SpectrumMapScreen& screen = *fixture().screen;
    QPixmap pixmap(screen.size());
    for (auto _ : state) {
        screen.render(&pixmap);
    }
}
BENCHMARK(BM_MapScreenPaint)->Unit(benchmark::kMillisecond);

const bool kHooks = setUiBenchHooks({.afterRun = [] { fixture().screen.reset(); }});

}  // namespace

// SPDX-License-Identifier: MIT
// The layout audit's cost. With the audit off (no SONDRELIX_LAYOUT_AUDIT here), cutting text
// through elideText should cost what QFontMetrics::elidedText costs; the look at the widgets,
// which only a capture run makes, is measured over a window of 200 labels for scale.
#include <QApplication>
#include <QFontMetricsF>
#include <QGridLayout>
#include <QLabel>
#include <benchmark/benchmark.h>

#include "ui/design/audit_scan.h"
#include "ui/design/audit_text.h"
#include "ui/design/type_scale.h"
#include "ui_bench_main.h"

namespace {

const QString kTitle = QStringLiteral("Two-way radio (VHF) · 136.0 MHz – 144.0 MHz · 2 active");

void BM_ElidedTextQt(benchmark::State& state) {
    const QFontMetricsF metrics(TypeScale::caption());
    for (auto _ : state) {
        benchmark::DoNotOptimize(metrics.elidedText(kTitle, Qt::ElideRight, 120));
    }
}
BENCHMARK(BM_ElidedTextQt);

void BM_ElideTextAuditOff(benchmark::State& state) {
    const QFontMetricsF metrics(TypeScale::caption());
    for (auto _ : state) {
        benchmark::DoNotOptimize(elideText(metrics, kTitle, Qt::ElideRight, 120));
    }
}
BENCHMARK(BM_ElideTextAuditOff);

void BM_AuditScan200Labels(benchmark::State& state) {
    QWidget window;
    auto* grid = new QGridLayout(&window);
    for (int i = 0; i < 200; ++i) {
        grid->addWidget(new QLabel(QStringLiteral("Channel %1 · 145.%2 MHz").arg(i).arg(i)), i / 4,
                        i % 4);
    }
    window.resize(1100, 720);
    window.show();
    QApplication::processEvents();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LayoutAuditScan::problems({&window}));
    }
}
BENCHMARK(BM_AuditScan200Labels)->Unit(benchmark::kMillisecond);

}  // namespace

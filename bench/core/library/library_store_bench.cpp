// SPDX-License-Identifier: MIT
// library.json with 2,000 entries: parsing and publishing it at start (goal 30 ms) and one
// update on the main thread (goal 2 ms; the encoding and writing happen on the writer thread).
#include <vector>

#include "bench_home.h"
#include "core/common/atomic_file.h"
#include "core/library/library.h"
#include "core/library/library_file.h"

namespace {

// Times a store of 2,000 made-up recordings: loading it from disk, changing one entry, and
// encoding and writing the whole list. The load and update benchmarks share one temporary file,
// written on first use, while the write benchmark has a file of its own and leaves theirs alone.
// The entries and the shared file are built before the timed loops start.
std::vector<Recording> entries(int count) {
    std::vector<Recording> items;
    for (int i = 0; i < count; ++i) {
        Recording r;
        r.kind = i % 5 == 0 ? Recording::Kind::band : Recording::Kind::audio;
        r.trigger = Recording::Trigger::transmission;
        r.fileName = QStringLiteral("2025-03-01 18.04.%1 Airband 118.100 MHz.wav").arg(i);
        r.title = QStringLiteral("Airband 118.100 MHz");
        r.frequency = 118'100'000;
        r.mode = DemodMode::am;
        r.presetID = QStringLiteral("air");
        // Start times step by one second, from 18:04:05 for i = 0 to 18:37:24 for i = 1,999.
        r.started = QDateTime(QDate(2025, 3, 1), QTime(18, 4, 5), Qt::UTC).addSecs(i);
        r.duration = 4.5;
        r.bytes = 432'044;
        r.sampleRate = 48'000;
        r.peakDB = -6.5f;
        r.notes = QStringLiteral("tower hands over to approach");
        r.transcript =
            QStringLiteral("speedbird four two contact approach one one nine decimal one");
        r.transcriptState = Recording::TranscriptState::done;
        items.push_back(r);
    }
    return items;
}

QString libraryPath() {
    static const QString path = [] {
        const QString p = QDir::tempPath() + QStringLiteral("/library-2000.json");
        writeFileAtomically(p, LibraryFile::encode(entries(2'000)));
        return p;
    }();
    return path;
}

void BM_LoadAndPublish(benchmark::State& state) {
    const QString path = libraryPath();
    for (auto _ : state) {
        Library library(path, false);
        benchmark::DoNotOptimize(library.items().data());
        // Events left over from the load are handled off the clock. The library is destroyed at
        // the end of the loop body, after timing resumes, so its destructor is counted.
        state.PauseTiming();
        QCoreApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoadAndPublish)->Unit(benchmark::kMillisecond);

void BM_Update(benchmark::State& state) {
    Library library(libraryPath(), false);
    Recording r = library.items()[1'000];
    int n = 0;
    for (auto _ : state) {
        // The running number makes each update a real change to the entry rather than a repeat.
        r.notes = QStringLiteral("note %1").arg(++n);
        library.update(r);
    }
    // Outside the loop, so the flush is not part of the time per update.
    library.flush();
}
BENCHMARK(BM_Update)->Unit(benchmark::kMicrosecond);

void BM_EncodeAndWrite(benchmark::State& state) {
    const auto items = entries(2'000);
    const QString path = QDir::tempPath() + QStringLiteral("/library-write.json");
    for (auto _ : state) {
        writeFileAtomically(path, LibraryFile::encode(items));
    }
    state.SetLabel("on the writer thread");
}
BENCHMARK(BM_EncodeAndWrite)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchhome::run(argc, argv);
}

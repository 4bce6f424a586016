// SPDX-License-Identifier: MIT
// Reading a store's file at start: a whole file against a damaged one and hostile shapes of the
// same size, for the recordings library (2 MB, about 4,500 records) and the activity log (the
// lived-in week, 1.4 MB, and hostile shapes of 2 MB). Goal: a damaged or hostile file costs
// about what a whole one does, and the cost grows with the size alone (the "/1" and "/4" rows
// of each shape hold a quarter and all of it).
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/common/atomic_file.h"
#include "core/library/library_file.h"
#include "core/scanner/activity_file.h"
#include "lived_in.h"

namespace {

constexpr qsizetype kSize = 2'000'000;

std::vector<Recording> recordings(qsizetype bytes) {
    std::vector<Recording> items;
    const std::vector<Recording> lived =
        livedin::library(QDateTime(QDate(2026, 3, 9), QTime(18, 0), Qt::UTC));
    qsizetype size = 0;
    for (int n = 0; size < bytes; ++n) {
        Recording r = lived[static_cast<size_t>(n) % lived.size()];
        r.id = QUuid::createUuid();
        size += LibraryFile::encode({r}).size();
        items.push_back(r);
    }
    return items;
}

QByteArray repeated(const char* piece, qsizetype bytes) {
    const QByteArray one(piece);
    return one.repeated(static_cast<qsizetype>(bytes / one.size()));
}

// JSON-like text as a person may paste it into a note.
QString pasted() {
    QString text;
    for (int piece = 0; piece < 400; ++piece) {
        text += QStringLiteral(R"({"ch":"k","t":[1,2,3]})");
    }
    return text;
}

enum Shape { whole, damaged, braces, openBraces, openBrackets };
const char* const kShapeNames[] = {"whole", "damaged", "{} repeated", "{ repeated", "[ repeated"};

// The library's file in each shape, a quarter (`quarters` 1) or all (4) of 2 MB.
QByteArray libraryFile(Shape shape, int quarters) {
    const qsizetype size = kSize * quarters / 4;
    switch (shape) {
        case whole:
            return LibraryFile::encode(recordings(size));
        case damaged: {
            // One record in the middle holds the long note, its opening quote lost.
            std::vector<Recording> items = recordings(size);
            items[items.size() / 2].notes = pasted();
            QByteArray bytes = LibraryFile::encode(items);
            bytes.remove(bytes.indexOf(R"({\"ch\")") - 1, 1);
            return bytes;
        }
        case braces:
            return repeated("{} ", size);
        case openBraces:
            return repeated("{", size);
        case openBrackets:
            return repeated("[", size);
    }
    return {};
}

void BM_LibraryRead(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    const QByteArray bytes = libraryFile(shape, static_cast<int>(state.range(1)));
    size_t records = 0;
    for (auto _ : state) {
        const LibraryFile::Decoded decoded = LibraryFile::decode(bytes);
        records = decoded.items.size();
        benchmark::DoNotOptimize(decoded.items.data());
    }
    state.SetLabel(kShapeNames[shape]);
    state.counters["records"] = static_cast<double>(records);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_LibraryRead)
    ->ArgsProduct({
        {whole,       damaged,      braces, openBraces, openBrackets},
        {1, 4}
})
    ->Unit(benchmark::kMillisecond);

const QByteArray& livedInActivity() {
    static const QByteArray bytes = [] {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("activity.json"));
        QString error;
        livedin::writeActivity(path, &error);
        return readWholeFile(path).value_or(QByteArray());
    }();
    return bytes;
}

// The activity log the way the program reads it at start: whole, or else in part.
void BM_ActivityRead(benchmark::State& state) {
    const auto shape = static_cast<Shape>(state.range(0));
    QByteArray bytes;
    if (shape == whole || shape == damaged) {
        bytes = livedInActivity();
        if (shape == damaged) {
            // One transmission half way through loses its closing brace.
            bytes.remove(bytes.indexOf('}', bytes.lastIndexOf("{\"end\":", bytes.size() / 2)), 1);
        }
    } else {
        bytes = libraryFile(shape, 4);
    }
    size_t channels = 0;
    for (auto _ : state) {
        if (const std::optional<ActivityStored> stored = decodeActivity(bytes)) {
            channels = stored->channels.size();
        } else {
            channels = decodeActivityInPart(bytes).stored.channels.size();
        }
        benchmark::DoNotOptimize(channels);
    }
    state.SetLabel(kShapeNames[shape]);
    state.counters["channels"] = static_cast<double>(channels);
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ActivityRead)->DenseRange(whole, openBrackets)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

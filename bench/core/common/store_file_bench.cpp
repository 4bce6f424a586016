// SPDX-License-Identifier: MIT
// What a store's save and the start-up clean-up cost on this disk. A save of a 4 KiB store (about
// 30 bookmarks) through writeFileAtomically (data synced, renamed, folder synced) against the
// same save through QSaveFile (data synced and renamed, folder not synced), which the stores
// used before; and one look through a support folder of 14 entries for temporary files left
// by a kill. Goal: the clean-up costs nothing a person could notice at start-up (well under 1 ms).

#include <QDir>
#include <QSaveFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/common/atomic_file.h"

namespace {

const QByteArray& storeBytes() {
    static const QByteArray bytes(4096, 'x');
    return bytes;
}

void BM_WriteFileAtomically(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bookmarks.json"));
    for (auto _ : state) {
        if (!writeFileAtomically(path, storeBytes())) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_WriteFileAtomically)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_WriteThroughQSaveFile(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bookmarks.json"));
    for (auto _ : state) {
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(storeBytes()) != storeBytes().size()
            || !file.commit()) {
            state.SkipWithError("write failed");
            break;
        }
    }
}
BENCHMARK(BM_WriteThroughQSaveFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoveStaleTemporaryFiles(benchmark::State& state) {
    QTemporaryDir dir;
    const QStringList stores{
        QStringLiteral("settings.json"),        QStringLiteral("bookmarks.json"),
        QStringLiteral("library.json"),         QStringLiteral("activity.json"),
        QStringLiteral("stations.json"),        QStringLiteral("bookmarks.json.damaged"),
        QStringLiteral("settings.json.damaged")};
    QStringList paths;
    for (const QString& name : stores) {
        writeFileAtomically(dir.filePath(name), "[]");
        paths.append(dir.filePath(name));
    }
    for (const char* sub : {"Thumbnails", "Crash Reports", "Private"}) {
        QDir(dir.path()).mkpath(QString::fromLatin1(sub));
    }
    for (int i = 0; i < 4; ++i) {
        writeFileAtomically(dir.filePath(QStringLiteral("notes-%1.txt").arg(i)), "x");
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(removeStaleTemporaryFiles(paths));
    }
}
BENCHMARK(BM_RemoveStaleTemporaryFiles)->Unit(benchmark::kMicrosecond);

}  // namespace

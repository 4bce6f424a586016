// SPDX-License-Identifier: MIT
// Opening a WAV recording walks its chunk headers on the main thread, so the walk must stay
// short whatever the file holds. Times one open of an ordinary RF64-style file and of files
// padded with empty 8-byte chunks before their data (a crafted or damaged file).
#include <cstdint>

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include "core/library/iq_import.h"

namespace {

QByteArray le32(std::uint32_t v) {
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i) {
        b[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    return b;
}

QByteArray chunk(const char* id, const QByteArray& body) {
    return QByteArray(id, 4) + le32(static_cast<std::uint32_t>(body.size())) + body;
}

// Two-channel 16-bit PCM at 2 MS/s.
QByteArray fmtChunk() {
    QByteArray body;
    body += QByteArray("\x01\x00\x02\x00", 4);
    body += le32(2'000'000) + le32(8'000'000);
    body += QByteArray("\x04\x00\x10\x00", 4);
    return chunk("fmt ", body);
}

void BM_OpenWav(benchmark::State& state) {
    const auto emptyChunks = static_cast<std::int64_t>(state.range(0));
    QByteArray chunks;
    chunks.reserve(static_cast<qsizetype>(emptyChunks * 8 + 4096));
    chunks += chunk("ds64", QByteArray(28, '\0'));
    for (std::int64_t i = 0; i < emptyChunks; ++i) {
        chunks += chunk("JUNK", {});
    }
    chunks += fmtChunk() + chunk("data", QByteArray(4096, '\0'));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.wav"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        state.SkipWithError("cannot write the file");
        return;
    }
    file.write(QByteArray("RIFF") + le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE"
               + chunks);
    file.close();
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(IQImport::open(path).dataOffset);
        } catch (const IQImport::Failure&) {
            // refused past the chunk cap: the time to refuse is what is measured
        }
    }
    state.SetLabel(emptyChunks == 0 ? "ordinary file" : "empty chunks before data");
}
// 2,097,152 empty chunks = 16 MiB.
BENCHMARK(BM_OpenWav)->Arg(0)->Arg(1000)->Arg(2'097'152)->Unit(benchmark::kMicrosecond);

}  // namespace

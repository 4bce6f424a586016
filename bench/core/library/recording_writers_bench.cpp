// SPDX-License-Identifier: MIT
// What keeping a recording safe costs the thread that writes it (the DSP thread, holding the
// worker's lock that the main thread takes too). Each iteration writes one second of signal in
// the engine's block sizes through the real writers: audio at 48 kHz, and I/Q at 2.4 and
// 12 MS/s. The writers rewrite the WAV header and hand a flush to the "File sync" thread once a
// second; with inline_flush=1 the writing thread also flushes the file itself after each second,
// which is what it would otherwise wait for. The disk is the one under TMPDIR.
#include <memory>
#include <vector>

#include <QFile>
#include <QTemporaryDir>
#include <fcntl.h>
#include <unistd.h>

#include "bench_home.h"
#include "core/library/file_syncer.h"
#include "core/library/iq_writer.h"
#include "core/library/wav_writer.h"

namespace {

// A second descriptor of the writer's file, for the inline flush.
class Flusher {
public:
    explicit Flusher(const QString& path)
        : m_fd(::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC)) {}
    ~Flusher() { ::close(m_fd); }
    void flush() const { ::fdatasync(m_fd); }

private:
    int m_fd;
};

// args: inline_flush
void BM_AudioSecond(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("clip.wav"));
    auto writer = WAVWriter::create(path, 48'000);
    const Flusher flusher(path);
    const std::vector<float> block(4'800, 0.25f);  // 0.1 s
    for (auto _ : state) {
        for (int i = 0; i < 10; ++i) {
            writer->write(block);
        }
        if (state.range(0) != 0) {
            flusher.flush();
        }
    }
    writer->close();
    FileSyncer::shared().drain();
}
BENCHMARK(BM_AudioSecond)->ArgName("inline_flush")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// args: pairs per second, inline_flush
void BM_BandSecond(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("band.sigmf-data"));
    const double rate = static_cast<double>(state.range(0));
    auto writer = IQWriter::create(path, rate, 1e8);
    const Flusher flusher(path);
    const std::vector<float> block(65'536, 0.25f);  // the DSP worker's largest block
    const auto blocks = static_cast<int>(2.0 * rate / static_cast<double>(block.size()));
    for (auto _ : state) {
        for (int i = 0; i < blocks; ++i) {
            writer->write(block.data(), block.size());
        }
        if (state.range(1) != 0) {
            flusher.flush();
        }
    }
    writer->close();
    FileSyncer::shared().drain();
}
BENCHMARK(BM_BandSecond)
    ->ArgNames({
        "rate", "inline_flush"
})
    ->ArgsProduct({{2'400'000, 12'000'000}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchhome::run(argc, argv);
}

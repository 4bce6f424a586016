// SPDX-License-Identifier: MIT
// Export: a 60 s clip to M4A on one core (goal: at least 50 x real time). Recognition: the five
// LibriVox readings of pocketsphinx-testdata (24.7 s), clean and with added noise, through the
// clean-up and PocketSphinx; "x_audio" is processing time over audio time (lower is faster).
#include <cmath>
#include <vector>

#include <QDir>

#include "alloc_meter.h"
#include "bench_home.h"
#include "core/library/clip_reader.h"
#include "core/library/exporter.h"
#include "core/library/pcm16.h"
#include "core/library/pocketsphinx_recognizer.h"
#include "core/library/voice_cleaner.h"
#include "core/library/wav_writer.h"

namespace {

// Prepares the sound before timing, then measures a whole export or a whole pass over the speech
// clips. Input files, noise and the speech model are therefore outside the figures. main goes
// through benchhome::run, which redirects the home, XDG and temporary folders before any benchmark
// asks for a path.
void BM_ExportM4A(benchmark::State& state) {
    Recording r;
    r.title = QStringLiteral("bench");
    r.fileName = QStringLiteral("bench-60s.wav");
    {
        // The inner scope frees these 2,880,000 floats (about 11.5 MB) before the export is timed.
        std::vector<float> s(48'000 * 60);
        for (std::size_t i = 0; i < s.size(); ++i) {
            // A tone of about 382 Hz whose loudness swells and fades slowly, never above 0.3, so
            // the encoder gets a changing signal without clipping.
            s[i] = 0.3f * std::sin(0.05f * static_cast<float>(i))
                   * std::sin(1e-4f * static_cast<float>(i));
        }
        auto writer = WAVWriter::create(r.url(), 48'000);
        writer->write(s);
        // The file has to be finished before exportM4A reads it.
        writer->close();
    }
    const QString folder = QDir::tempPath() + QStringLiteral("/exports");
    for (auto _ : state) {
        const auto result = Exporter::exportM4A(r, folder);
        if (!result.ok()) {
            state.SkipWithError(qPrintable(result.error));
        }
    }
    // Seconds of sound exported per second of elapsed time: a 60 s clip done in 0.5 s shows 120.
    state.counters["x_realtime"] = benchmark::Counter(
        60.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExportM4A)->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<std::vector<float>> librivox() {
    std::vector<std::vector<float>> clips;
    const QDir dir(QStringLiteral("/usr/share/pocketsphinx/test/data/librivox"));
    // A missing folder gives an empty list and so no clips, which BM_Recognition reports as a
    // skip. Sorting by name keeps the order, and with it the noise each clip gets, the same
    // between runs.
    for (const QString& name : dir.entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name)) {
        auto reader = ClipReader::open(dir.filePath(name));
        std::vector<float> s(reader->frames());
        reader->read(0, s.size(), s.data());
        clips.push_back(std::move(s));
    }
    return clips;
}

void BM_Recognition(benchmark::State& state) {
    // The argument is in thousandths of full scale: 100 means noise of up to 0.1.
    const double noiseLevel = static_cast<double>(state.range(0)) / 1000.0;
    auto clips = librivox();
    if (clips.empty()) {
        state.SkipWithError("pocketsphinx-testdata is not installed");
        return;
    }
    std::uint32_t seed = 5;
    double seconds = 0;
    for (auto& clip : clips) {
        for (float& x : clip) {
            // The unsigned product wraps at 32 bits by design. Dropping the low 8 bits leaves 0 to
            // 16,777,215, which the division and subtraction map to -1 up to just under 1. The
            // seed runs on across clips, so they do not share one noise pattern.
            seed = seed * 1664525u + 1013904223u;
            x +=
                static_cast<float>(noiseLevel * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0));
        }
        seconds += static_cast<double>(clip.size()) / 16'000.0;
    }
    PocketSphinxRecognizer recognizer;
    if (!recognizer.load()) {
        state.SkipWithError("no speech model");
        return;
    }
    std::vector<std::int16_t> pcm;
    for (auto _ : state) {
        for (const auto& clip : clips) {
            // As the worker does: the recogniser's clean-up at 16 kHz input, half-second feeds.
            const auto cleaned = VoiceCleaner::cleanForRecognizer(clip, 16'000.0);
            pcm.resize(cleaned.size());
            toPcm16(cleaned.data(), cleaned.size(), pcm.data());
            // Each clip is an utterance of its own: begin, then the feeds, then finish for the
            // result.
            recognizer.begin();
            for (std::size_t at = 0; at < pcm.size(); at += 8'000) {
                // The last feed takes what is left: 20,000 samples go in as 8,000, 8,000 and
                // 4,000.
                recognizer.feed({pcm.data() + at, std::min<std::size_t>(8'000, pcm.size() - at)});
            }
            benchmark::DoNotOptimize(recognizer.finish());
        }
    }
    // kInvert flips audio seconds per elapsed second into elapsed time over audio time. Two passes
    // over 24.7 s of speech taking 9.88 s show 0.2.
    state.counters["x_audio"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * seconds,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.SetLabel(noiseLevel > 0 ? "noisy" : "clean");
}
BENCHMARK(BM_Recognition)
    ->Arg(0)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
    return benchhome::run(argc, argv);
}

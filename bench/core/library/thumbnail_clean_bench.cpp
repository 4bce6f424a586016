// SPDX-License-Identifier: MIT
// Thumbnails: a 120 s clip, a 12-hour clip and a 4 GB band file (both sparse, so the disk holds
// nothing) should each cost about 25 ms with the PNG, warm cache, and the 12-hour clip no more
// memory than the short one. Voice clean-up of a 120 s clip: goal 200 ms and 60 MB at the peak.
#include <cmath>
#include <vector>

#include <QBuffer>
#include <QDir>
#include <QFile>

#include "alloc_meter.h"
#include "bench_home.h"
#include "core/common/atomic_file.h"
#include "core/library/iq_format.h"
#include "core/library/thumbnailer.h"
#include "core/library/voice_cleaner.h"
#include "core/library/wav_writer.h"

namespace {

// Measures time and peak memory for drawing thumbnails and cleaning up voice, on files made in the
// temporary folder. Each fixture function builds its file on the first call and then returns the
// same path, so the benchmarks call it before their timed loops and can share the clip. The memory
// figures come from resetting the meter at the start of an iteration, reading the peak at its end
// and keeping the largest over the run.
QString scratch(const char* name) {
    return QDir::tempPath() + QLatin1Char('/') + QLatin1String(name);
}

std::vector<float> speechLike(std::size_t n) {
    std::vector<float> s(n);
    std::uint32_t seed = 1;
    for (std::size_t i = 0; i < n; ++i) {
        // A linear congruential generator with a fixed seed; unsigned wrap-around is its modulus,
        // so each run gets the same samples.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly. Dividing by 2^24 gives 0 up to just under 1, and
        // the shift by 0.5 centres the hiss on zero.
        const float hiss = static_cast<float>(seed >> 8) / 16777216.0f - 0.5f;
        // Half a second of silence, then half a second of tone, in turn at 48 kHz: samples 0 to
        // 23,999 hold hiss alone, 24,000 to 47,999 add a sine of about 993 Hz (0.13 × 48,000 /
        // 2π).
        const float voice =
            ((i / 24'000) % 2) ? 0.4f * std::sin(0.13f * static_cast<float>(i)) : 0.0f;
        s[i] = 0.05f * hiss + voice;
    }
    return s;
}

QString clip120s() {
    static const QString path = [] {
        const QString p = scratch("clip-120s.wav");
        auto writer = WAVWriter::create(p, 48'000);
        writer->write(speechLike(48'000 * 120));
        writer->close();
        return p;
    }();
    return path;
}

// A WAV header declaring twelve hours of 16-bit mono, over a sparse file of that size.
QString clip12h() {
    static const QString path = [] {
        const QString p = scratch("clip-12h.wav");
        {
            // The writer must be finished before the header is patched below, since it writes the
            // same size fields itself.
            auto writer = WAVWriter::create(p, 48'000);
            writer->write(speechLike(48'000));
            writer->close();
        }
        QFile file(p);
        file.open(QIODevice::ReadWrite);
        // 2,073,600,000 frames make 4,147,200,000 data bytes, still below the 4,294,967,295 that a
        // 32-bit WAV size can hold. At this rate the limit is reached at about 12.4 hours, so a
        // longer clip would wrap.
        const std::uint32_t frames = 48'000u * 3600u * 12u;
        const std::uint32_t dataBytes = frames * 2u;
        // The RIFF size leaves out its own first 8 bytes: 44 header bytes less 8 is 36.
        const std::uint32_t riffBytes = dataBytes + 36u;
        file.seek(4);
        file.write(reinterpret_cast<const char*>(&riffBytes), 4);
        file.seek(40);
        file.write(reinterpret_cast<const char*>(&dataBytes), 4);
        // Widened to 64 bits before the sum because the size exceeds a signed 32-bit integer.
        // After the first second of real signal the rest reads as zeros.
        file.resize(44 + static_cast<qint64>(dataBytes));
        return p;
    }();
    return path;
}

QString band4GB() {
    static const QString path = [] {
        const QString p = scratch("band-4GB.sigmf-data");
        QFile file(p);
        file.open(QIODevice::WriteOnly);
        // At 4 bytes per ci16 pair this is 1,000,000,000 pairs, or roughly 417 s at the 2.4 MS/s
        // set in BM_ThumbnailBand.
        file.resize(4'000'000'000LL);
        return p;
    }();
    return path;
}

void drawAndWrite(const Thumbnailer::Columns& columns, benchmark::State& state) {
    const QImage picture = Thumbnailer::image(columns);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG", 80);  // as Thumbnailer::render
    if (!writeFileAtomically(scratch("thumb.png"), png)) {
        state.SkipWithError("cannot write the PNG");
    }
}

void BM_ThumbnailAudio(benchmark::State& state) {
    const QString path = state.range(0) == 0 ? clip120s() : clip12h();
    std::size_t peak = 0;
    for (auto _ : state) {
        allocmeter::reset();
        const auto columns = Thumbnailer::audioColumns(path);
        drawAndWrite(columns, state);
        peak = std::max(peak, allocmeter::peakAboveReset());
    }
    state.SetLabel(state.range(0) == 0 ? "120 s clip" : "12 h clip");
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_ThumbnailAudio)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Where the time of a 120 s thumbnail goes: 0 reading and transforming, 1 colouring, 2 PNG.
void BM_ThumbnailStage(benchmark::State& state) {
    // Made ahead of the loop so that colouring and PNG encoding can each be timed without the
    // stage before them.
    const auto columns = Thumbnailer::audioColumns(clip120s());
    const QImage picture = Thumbnailer::image(columns);
    for (auto _ : state) {
        if (state.range(0) == 0) {
            benchmark::DoNotOptimize(Thumbnailer::audioColumns(clip120s()).count);
        } else if (state.range(0) == 1) {
            benchmark::DoNotOptimize(Thumbnailer::image(columns).width());
        } else {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            picture.save(&buffer, "PNG", static_cast<int>(state.range(1)));
            benchmark::DoNotOptimize(png.size());
            state.counters["png_kB"] = static_cast<double>(png.size()) / 1e3;
        }
    }
}
// The arguments are stage and PNG quality. Stages 0 and 1 ignore the second; in stage 2, -1 asks
// Qt for its default quality.
BENCHMARK(BM_ThumbnailStage)
    ->Args({0, -1})
    ->Args({1, -1})
    ->Args({2, -1})
    ->Args({2, 50})
    ->Args({2, 80})
    ->Unit(benchmark::kMillisecond);

void BM_ThumbnailBand(benchmark::State& state) {
    IQSource source;
    source.url = band4GB();
    source.format = IQFormat::ci16;
    source.sampleRate = 2'400'000;
    std::size_t peak = 0;
    for (auto _ : state) {
        allocmeter::reset();
        drawAndWrite(Thumbnailer::bandColumns(source), state);
        peak = std::max(peak, allocmeter::peakAboveReset());
    }
    state.SetLabel("4 GB ci16 file");
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_ThumbnailBand)->Unit(benchmark::kMillisecond);

void BM_Clean120s(benchmark::State& state) {
    const auto input = speechLike(48'000 * 120);
    std::size_t peak = 0;
    for (auto _ : state) {
        allocmeter::reset();
        auto out = VoiceCleaner::clean(input);
        benchmark::DoNotOptimize(out.data());
        peak = std::max(peak, allocmeter::peakAboveReset());
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_Clean120s)->Unit(benchmark::kMillisecond);

// What the transcription worker holds: the clip read whole, then cleaned.
void BM_ReadAndClean120s(benchmark::State& state) {
    const QString path = clip120s();
    std::size_t peak = 0;
    for (auto _ : state) {
        allocmeter::reset();
        auto audio = VoiceCleaner::read(path);
        // The samples read from the file stay alive during the clean-up, so the peak covers both
        // together, unlike BM_Clean120s, whose input exists before the reset.
        auto out = VoiceCleaner::clean(audio->samples, audio->rate);
        benchmark::DoNotOptimize(out.data());
        peak = std::max(peak, allocmeter::peakAboveReset());
    }
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
}
BENCHMARK(BM_ReadAndClean120s)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    return benchhome::run(argc, argv);
}

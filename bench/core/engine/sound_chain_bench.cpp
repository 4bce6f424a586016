// SPDX-License-Identifier: MIT
// The per-block work of the DSP thread after demodulation: noise reduction, the tone chain, the
// audio output's render step, and the pilot meter on the 240 kHz multiplex.
#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/platform/null_audio_backend.h"
#include "core/signal/audio_output.h"
#include "core/signal/audio_processor.h"
#include "core/signal/noise_reducer.h"
#include "core/signal/pilot_meter.h"

namespace {

// Times the sound stages on blocks whose length is the benchmark's argument, filled with noise or,
// for the output, a constant level. Each stage object is built once per run, so its state runs on
// from block to block as in a continuous stream. After its loop, each benchmark passes its sample
// rate to setRealtime, which makes stages at 48 kHz and 240 kHz comparable.
std::vector<float> noise(size_t n, float scale) {
    // The fixed seed gives the same samples on each call, so runs can be compared.
    std::mt19937 rng(1);
    std::normal_distribution<float> d(0.0f, scale);
    std::vector<float> x(n);
    for (float& v : x) {
        v = d(rng);
    }
    return x;
}

// Call this after the timed loop, when iterations() holds the full count. The counter is
// multiplied by the iterations and divided by the elapsed time: a block of 1024 at 48,000 per
// second is 21.3 ms of sound, so handling it in 0.1 ms shows about 213.
void setRealtime(benchmark::State& state, double samplesPerSecond) {
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["x_realtime"] =
        benchmark::Counter(static_cast<double>(state.range(0)) / samplesPerSecond,
                           benchmark::Counter::kIsIterationInvariantRate);
}

void BM_Denoiser(benchmark::State& state) {
    Denoiser d;
    d.strength = 0.7f;
    const auto input = noise(static_cast<size_t>(state.range(0)), 0.1f);
    std::vector<float> block = input;
    for (auto _ : state) {
        // process() changes the block in place, so the noise is restored first; otherwise the
        // stage would work on its own earlier output. The copy counts in the measured time.
        block = input;
        d.process(block);
        benchmark::DoNotOptimize(block.data());
    }
    setRealtime(state, 48000.0);
}
BENCHMARK(BM_Denoiser)->Arg(256)->Arg(1024)->Arg(4096);

void BM_AudioProcessorVoice(benchmark::State& state) {
    AudioProcessor p;
    p.apply(AudioSettings::voice);
    const auto input = noise(static_cast<size_t>(state.range(0)), 0.1f);
    std::vector<float> block = input;
    for (auto _ : state) {
        block = input;
        p.process(block);
        benchmark::DoNotOptimize(block.data());
    }
    setRealtime(state, 48000.0);
}
BENCHMARK(BM_AudioProcessorVoice)->Arg(256)->Arg(1024)->Arg(4096);

void BM_AudioProcessorTone(benchmark::State& state) {
    AudioProcessor p;
    p.apply({AudioSettings::LowCut::hum, 3.0f, -2.0f, 4.0f, 0.0f});
    const auto input = noise(static_cast<size_t>(state.range(0)), 0.3f);
    std::vector<float> block = input;
    for (auto _ : state) {
        block = input;
        p.process(block);
        benchmark::DoNotOptimize(block.data());
    }
    setRealtime(state, 48000.0);
}
BENCHMARK(BM_AudioProcessorTone)->Arg(1024)->Arg(4096);

void BM_AudioOutputRender(benchmark::State& state) {
    auto backend = std::make_unique<NullAudioBackend>();
    // Taken before the move, which leaves `backend` empty. The loop uses this pointer to play the
    // device's part and pull sound itself.
    NullAudioBackend* device = backend.get();
    AudioOutput output(100, std::move(backend));
    output.start();
    const auto frames = static_cast<size_t>(state.range(0));
    std::vector<float> in(frames, 0.25f);
    std::vector<float> out(frames);
    for (auto _ : state) {
        // As many frames go in as are asked for, and the time covers both the push and the pull.
        output.push(in);
        device->pull(out.data(), frames);
        benchmark::DoNotOptimize(out.data());
    }
    setRealtime(state, 48000.0);
}
BENCHMARK(BM_AudioOutputRender)->Arg(64)->Arg(960)->Arg(4096);

void BM_PilotMeter(benchmark::State& state) {
    PilotMeter meter;
    const auto mpx = noise(static_cast<size_t>(state.range(0)), 0.3f);
    for (auto _ : state) {
        meter.process(mpx);
    }
    setRealtime(state, 240000.0);
}
BENCHMARK(BM_PilotMeter)->Arg(2400)->Arg(24000);

}  // namespace

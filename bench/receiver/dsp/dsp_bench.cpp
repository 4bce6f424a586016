// SPDX-License-Identifier: MIT
// Kernel speed at the rates the application runs them, as multiples of real time:
//   x_realtime = seconds of signal processed per second of CPU (one core).
// Goals (Release, one core, AVX2): WFM at 2.4 MS/s >= 100, at 12 MS/s >= 30; NFM/AM/SSB at
// 2.4 MS/s >= 100; Mode S at 6 MS/s >= 60; RDS at 240 kS/s >= 100; 4096-point spectrum frames
// >= 100,000/s. MSI_FORCE_BASELINE=1 measures the baseline bodies.
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "msid.h"
#include "signals.h"

namespace sig = sondrelix::signals;

namespace {

// Blocks as the DSP thread reads them: up to 65,536 floats, i.e. 32,768 I/Q pairs.
constexpr size_t kBlockPairs = 32768;

void setRealtime(benchmark::State& state, double samples_per_iteration, double rate) {
    const auto samples = static_cast<int64_t>(samples_per_iteration) * state.iterations();
    state.SetItemsProcessed(samples);
    state.counters["x_realtime"] =
        benchmark::Counter(samples_per_iteration / rate * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

// Demodulator: mode x rate. The input is a stereo broadcast with RDS for wide FM and a
// modulated voice carrier otherwise, 0.1 s long, fed round and round in blocks.
void BM_Demod(benchmark::State& state) {
    const auto mode = static_cast<msid_mode_t>(state.range(0));
    const double rate = static_cast<double>(state.range(1));
    const double offset = 250000.0;
    std::vector<float> iq;
    const size_t pairs = static_cast<size_t>(rate / 10);
    if (mode == MSID_MODE_WFM) {
        sig::WfmProgram p;
        p.left = sig::tone(1000.0, 0.5);
        p.right = sig::tone(700.0, 0.5);
        p.rds = true;
        iq = sig::WfmSource(sig::Clock{rate}, offset, 0.5, p).take(pairs);
    } else {
        iq = sig::FmSource(sig::Clock{rate}, offset, 0.3, sig::tone(1000.0, 1.0), 3000.0)
                 .take(pairs);
    }
    msid_demod_t* d = msid_demod_new(rate);
    msid_demod_set_mode(d, mode, 0.0);
    msid_demod_set_offset(d, offset);
    std::vector<float> out(kBlockPairs);
    size_t pos = 0;
    for (auto _ : state) {
        if (pos + kBlockPairs > pairs) {
            pos = 0;
        }
        benchmark::DoNotOptimize(
            msid_demod_process(d, iq.data() + 2 * pos, kBlockPairs, out.data(), out.size()));
        pos += kBlockPairs;
    }
    setRealtime(state, kBlockPairs, rate);
    msid_demod_free(d);
}
BENCHMARK(BM_Demod)
    ->ArgNames({"mode", "rate"})
    ->Args({MSID_MODE_WFM, 2'400'000})
    ->Args({MSID_MODE_WFM, 12'000'000})
    ->Args({MSID_MODE_NFM, 2'400'000})
    ->Args({MSID_MODE_AM, 2'400'000})
    ->Args({MSID_MODE_USB, 2'400'000})
    ->Args({MSID_MODE_LSB, 2'400'000});

// Spectrum: one 4096-point frame per iteration, DC removal and smoothing on, as the live display
// runs it. items/s = frames per second.
void BM_SpectrumFrame(benchmark::State& state) {
    const auto n = static_cast<unsigned>(state.range(0));
    msid_spectrum_t* s = msid_spectrum_new(n);
    msid_spectrum_set_dc_removal(s, 1);
    std::vector<float> iq(2 * n, 0.0f);
    sig::addNoise(iq, 0.01, 1);
    std::vector<float> out(n);
    for (auto _ : state) {
        msid_spectrum_process(s, iq.data(), out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations());
    msid_spectrum_free(s);
}
BENCHMARK(BM_SpectrumFrame)->Arg(4096)->Arg(65536);

// Scanner use: eight averaged frames, then detection on the result.
void BM_SpectrumAverageAndDetect(benchmark::State& state) {
    const unsigned n = 4096;
    msid_spectrum_t* s = msid_spectrum_new(n);
    std::vector<float> iq(2 * n * 8, 0.0f);
    sig::addNoise(iq, 0.01, 2);
    std::vector<float> out(n), floor(n);
    std::vector<msid_signal_t> found(64);
    msid_detect_config_t c{};
    c.bin_hz = 2.4e6 / n;
    c.threshold_db = 8.0f;
    for (auto _ : state) {
        msid_spectrum_average(s, iq.data(), 8, out.data());
        benchmark::DoNotOptimize(
            msid_detect(out.data(), static_cast<int>(n), &c, floor.data(), found.data(), 64));
    }
    state.SetItemsProcessed(state.iterations());
    msid_spectrum_free(s);
}
BENCHMARK(BM_SpectrumAverageAndDetect);

// Mode S: 6 MS/s I/Q with noise and a squitter every 2 ms.
void BM_ModeS(benchmark::State& state) {
    const size_t pairs = 600000;  // 0.1 s
    std::vector<float> iq(2 * pairs, 0.0f);
    const std::vector<uint8_t> m = sig::fromHex("8D4840D6202CC371C32CE0576098");
    for (size_t pos = 1000; pos + 720 < pairs; pos += 12000) {
        sig::addModesBurstIq(iq, pos, m.data(), m.size(), 0.2f, 100000.0);
    }
    sig::addNoise(iq, 0.0004, 3);
    uint64_t got = 0;
    auto cb = [](const uint8_t*, void* user, float) { ++*static_cast<uint64_t*>(user); };
    msid_modes_t* d = msid_modes_new(cb, &got);
    size_t pos = 0;
    for (auto _ : state) {
        if (pos + kBlockPairs > pairs) {
            pos = 0;
        }
        msid_modes_process_iq(d, iq.data() + 2 * pos, kBlockPairs);
        pos += kBlockPairs;
    }
    setRealtime(state, kBlockPairs, 6'000'000.0);
    state.counters["messages"] = static_cast<double>(got);
    msid_modes_free(d);
}
BENCHMARK(BM_ModeS);

// RDS: the 240 kHz multiplex a 2.4 MS/s block of 32,768 pairs yields (3,277 samples).
void BM_Rds(benchmark::State& state) {
    sig::RdsEncoder enc(sig::RdsStation{});
    std::vector<uint8_t> bits;
    enc.fill(bits, 1187 * 2);
    std::vector<float> mpx = sig::rdsMultiplex(bits);
    msid_rds_t* r = msid_rds_new();
    const size_t block = 3277;
    size_t pos = 0;
    for (auto _ : state) {
        if (pos + block > mpx.size()) {
            pos = 0;
        }
        msid_rds_process(r, mpx.data() + pos, block);
        pos += block;
    }
    setRealtime(state, block, 240000.0);
    msid_rds_info_t info;
    msid_rds_info(r, &info);
    state.counters["groups"] = info.groups;
    msid_rds_free(r);
}
BENCHMARK(BM_Rds);

}  // namespace

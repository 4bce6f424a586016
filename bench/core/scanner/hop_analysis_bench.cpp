// SPDX-License-Identifier: MIT
// One scanner hop at the defaults (7.2 MS/s, 8192 points, 16 frames): the averaged spectrum,
// the detector, the band pictures and the signal table update. Goal: at most 2 ms per hop on one
// core, so the analysis stays small next to the ~18 ms of samples a hop waits for.
// clang-format off
#include "signals.h"
namespace sig = sondrelix::signals;
// clang-format on

#include <random>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/radio/presets.h"
#include "core/scanner/scanner.h"

namespace {

constexpr double kRate = 7'200'000;
constexpr int kFft = 8192;
constexpr unsigned kFrames = 16;
constexpr double kCentre = 145'000'000 + 6'250;  // the 2 m band's hop

// 16 frames of a busy hop: noise, a few voice carriers and some narrow carriers.
std::vector<float> busyHop() {
    const size_t pairs = kFrames * kFft;
    std::vector<float> iq(2 * pairs, 0.0f);
    std::vector<float> part(2 * pairs);
    const sig::Clock clock{kRate};
    std::vector<std::unique_ptr<sig::Source>> sources;
    for (int k = 0; k < 6; ++k) {
        sources.push_back(std::make_unique<sig::FmSource>(clock, -2.5e6 + k * 0.9e6 + 12'500, 0.02,
                                                          sig::Audio{
                                                              {700,  0.5},
                                                              {1300, 0.5}
        },
                                                          2500.0));
        sources.push_back(std::make_unique<sig::CarrierSource>(clock, -2.2e6 + k * 0.8e6, 0.01));
    }
    for (auto& s : sources) {
        s->generate(part.data(), pairs);
        for (size_t i = 0; i < iq.size(); ++i) {
            iq[i] += part[i];
        }
    }
    std::mt19937_64 rng(3);
    sig::addNoise(iq.data(), pairs, 1e-6, rng);
    return iq;
}

ScanConfig config() {
    ScanConfig c;
    c.sampleRate = kRate;
    c.fftSize = kFft;
    return c;
}

void BM_HopAnalysis(benchmark::State& state) {
    const std::vector<float> iq = busyHop();
    Scanner scan(config());
    scan.plan({*Presets::byID(QStringLiteral("vhfbiz")), *Presets::byID(QStringLiteral("ham2m"))});
    size_t detections = 0;
    for (auto _ : state) {
        const auto channels = scan.analyseFrames(iq.data(), kFrames, kCentre);
        detections = channels.size();
        benchmark::DoNotOptimize(channels.data());
    }
    state.counters["detections"] = static_cast<double>(detections);
    state.SetItemsProcessed(state.iterations() * kFrames * kFft);
}
BENCHMARK(BM_HopAnalysis)->Unit(benchmark::kMillisecond);

// The parts: the 16-frame average alone, and detection with the table update alone.
void BM_HopAverageOnly(benchmark::State& state) {
    const std::vector<float> iq = busyHop();
    msid_spectrum_t* s = msid_spectrum_new(kFft);
    std::vector<float> db(kFft);
    for (auto _ : state) {
        msid_spectrum_average(s, iq.data(), kFrames, db.data());
        benchmark::DoNotOptimize(db.data());
    }
    msid_spectrum_free(s);
}
BENCHMARK(BM_HopAverageOnly)->Unit(benchmark::kMillisecond);

void BM_HopDetectAndUpdate(benchmark::State& state) {
    const std::vector<float> iq = busyHop();
    msid_spectrum_t* s = msid_spectrum_new(kFft);
    std::vector<float> db(kFft);
    msid_spectrum_average(s, iq.data(), kFrames, db.data());
    msid_spectrum_free(s);
    Scanner scan(config());
    scan.plan({*Presets::byID(QStringLiteral("vhfbiz")), *Presets::byID(QStringLiteral("ham2m"))});
    for (auto _ : state) {
        const auto channels = scan.analyse(db.data(), kCentre);
        benchmark::DoNotOptimize(channels.data());
    }
}
BENCHMARK(BM_HopDetectAndUpdate)->Unit(benchmark::kMillisecond);

// Detection and table update of an FM band hop with five stereo stations with RDS, where every
// detection is also sized by the band it occupies.
void BM_HopDetectFmBand(benchmark::State& state) {
    constexpr double centre = 96'474'000;
    const size_t pairs = kFrames * kFft;
    std::vector<float> iq(2 * pairs, 0.0f), part(2 * pairs);
    const sig::Clock clock{kRate};
    for (int k = 0; k < 5; ++k) {
        sig::WfmProgram program;
        program.left = {
            {400.0 + 300.0 * k, 0.5},
            {2500,              0.3}
        };
        program.right = sig::tone(900, 0.6);
        program.rds = true;
        sig::WfmSource(clock, -2.2e6 + k * 1.1e6 - 74'000, 0.03 / (k + 1), program)
            .generate(part.data(), pairs);
        for (size_t i = 0; i < iq.size(); ++i) {
            iq[i] += part[i];
        }
    }
    std::mt19937_64 rng(5);
    sig::addNoise(iq.data(), pairs, 1e-6, rng);
    msid_spectrum_t* s = msid_spectrum_new(kFft);
    std::vector<float> db(kFft);
    msid_spectrum_average(s, iq.data(), kFrames, db.data());
    msid_spectrum_free(s);
    Scanner scan(config());
    scan.plan({*Presets::byID(QStringLiteral("fm"))});
    size_t detections = 0;
    for (auto _ : state) {
        const auto channels = scan.analyse(db.data(), centre);
        detections = channels.size();
        benchmark::DoNotOptimize(channels.data());
    }
    state.counters["detections"] = static_cast<double>(detections);
}
BENCHMARK(BM_HopDetectFmBand)->Unit(benchmark::kMillisecond);

}  // namespace
